# Tests of the application's configuration values, command table and permissions.
lirno_teste(testes_aplicacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/comandos_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configuracao_app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissoes_test.cpp
  DEPS lirno_aplicacao)
