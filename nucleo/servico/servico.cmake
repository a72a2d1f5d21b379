# The service: the facade's real implementation, its stub, the view and catalog refresh.
lirno_modulo(lirno_servico
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/atualizacao_catalogo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/montar_visao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nao_configurado.cpp
    ${CMAKE_CURRENT_LIST_DIR}/servico.cpp
    ${CMAKE_CURRENT_LIST_DIR}/visao_json.cpp
  DEPS lirno_launcher lirno_apps lirno_operacao lirno_conferencia lirno_rede lirno_base PkgConfig::UTF8PROC
    nlohmann_json::nlohmann_json)
