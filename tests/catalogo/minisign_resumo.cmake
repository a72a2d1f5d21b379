# Tests of minisign verification over a digest taken while the data arrives.
lirno_teste(testes_minisign_resumo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/minisign_resumo_test.cpp
  DEPS lirno_minisign lirno_assinatura_teste)
