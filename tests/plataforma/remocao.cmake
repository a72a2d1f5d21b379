# Tests of folder removal through descriptors.
lirno_teste(testes_remocao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/remocao_de_pasta_test.cpp
  DEPS lirno_plataforma lirno_apoio_teste)
