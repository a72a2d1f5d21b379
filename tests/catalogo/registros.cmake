# Tests of the catalog records and readers.
lirno_teste(testes_registros
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registros_test.cpp
  DEPS lirno_registros)
