# The launcher's own install and uninstall, its autostart, and the installer page's tasks.
lirno_modulo(lirno_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/atalhos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desinstalar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instalar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registro_launcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefas.cpp
  DEPS lirno_launcher lirno_integracoes lirno_operacao lirno_base lirno_plataforma_instalacao
    lirno_plataforma_integracao lirno_plataforma_troca lirno_plataforma nlohmann_json::nlohmann_json)
