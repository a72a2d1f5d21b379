# Tests of the state writer driven by the record descriptions.
lirno_teste(testes_escrita
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/escrita_test.cpp
  DEPS lirno_json)
