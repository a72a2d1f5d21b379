# Tests of the atomic replace and its temporary names.
lirno_teste(testes_substituicao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/substituicao_test.cpp
  DEPS lirno_plataforma lirno_apoio_teste)
