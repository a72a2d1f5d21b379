# Tests of the large growing buffer.
lirno_teste(testes_memoria
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memoria_test.cpp
  DEPS lirno_plataforma)
