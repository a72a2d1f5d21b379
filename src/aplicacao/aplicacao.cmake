# The application's configuration values, its command table and the per-window permissions.
lirno_modulo(lirno_aplicacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/comandos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configuracao_app.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissoes.cpp
  DEPS lirno_base nlohmann_json::nlohmann_json)
