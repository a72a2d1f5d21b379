# Tests of an installed app's Windows integration.
lirno_teste(testes_integracoes
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/associacoes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/atalhos_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entrada_desinstalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nome_no_registro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tipos_de_arquivo_test.cpp
  DEPS lirno_integracoes lirno_rede lirno_registro_teste lirno_lnkinfo_teste lirno_apoio_teste)
