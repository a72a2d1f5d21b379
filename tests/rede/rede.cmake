# Tests of the HTTPS download and its trust store.
lirno_teste(testes_rede
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/download_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/raizes_test.cpp
  DEPS lirno_rede lirno_servidor_teste)
target_compile_definitions(testes_rede PRIVATE LIRNO_PACOTE_RAIZES_PEM="${LIRNO_PACOTE_RAIZES_PEM}")
