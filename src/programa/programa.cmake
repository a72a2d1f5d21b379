# The program: its start-up and command-line flows as a library, and the launcher
# executable, which keeps its Windows file name so that every text naming it holds.
lirno_modulo(lirno_programa
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/desinstalacao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/partida.cpp
    ${CMAKE_CURRENT_LIST_DIR}/portas_reais.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pos_atualizacao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/principal.cpp
  DEPS lirno_linha_de_comando lirno_caixa_de_mensagem lirno_servico lirno_autoatualizacao
    lirno_rede lirno_plataforma_usuario lirno_plataforma_troca lirno_processos lirno_base)

add_executable(lnlauncher-app ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(lnlauncher-app PROPERTIES OUTPUT_NAME "lnlauncher-app.exe")
target_link_libraries(lnlauncher-app PRIVATE lirno_opcoes lirno_programa lirno_aplicativo)
