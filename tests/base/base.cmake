# Tests of the base module.
lirno_teste(testes_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/configuracao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/erro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utilidades_test.cpp
  DEPS lirno_base lirno_apoio_teste)
