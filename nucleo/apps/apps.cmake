# The apps module: what installing, opening and removing an app does.
lirno_modulo(lirno_apps
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mensagens_nativas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotinas.cpp
  DEPS lirno_operacao lirno_regras lirno_processos lirno_base lirno_plataforma
    nlohmann_json::nlohmann_json)
