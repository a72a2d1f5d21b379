# Tests of the download that hands its body to a receiver as it arrives.
lirno_teste(testes_download_fluxo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/download_fluxo_test.cpp
  DEPS lirno_rede lirno_servidor_teste)
