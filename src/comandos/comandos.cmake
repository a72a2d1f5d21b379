# The command layer: the dispatcher, the page contract's JSON and the 31 commands, over
# ports that the desktop shell and the installer fill in.
find_package(Threads REQUIRED)
lirno_modulo(lirno_comandos
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/atualizacao_do_launcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/comandos_da_fachada.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contexto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contrato_json.cpp
    ${CMAKE_CURRENT_LIST_DIR}/despachante.cpp
    ${CMAKE_CURRENT_LIST_DIR}/executor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instalador.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mini.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resposta.cpp
    ${CMAKE_CURRENT_LIST_DIR}/saida.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sincronos.cpp
  DEPS lirno_aplicacao lirno_linha_de_comando lirno_servico lirno_instalacao lirno_autoatualizacao
    lirno_barreira_de_saida lirno_processos lirno_plataforma_troca lirno_base
    nlohmann_json::nlohmann_json Threads::Threads)
