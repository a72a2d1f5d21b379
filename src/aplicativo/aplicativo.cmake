# The desktop application: the set-up hook, the second-instance hand-over and the start-up
# threads (over ports, tested headless), and the shell that joins them with GTK and the
# command layer.
lirno_modulo(lirno_aplicativo_logica
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/configurar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/segunda_instancia.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefas_de_partida.cpp
  DEPS lirno_janelas_descricao lirno_linha_de_comando lirno_servico lirno_plataforma)
lirno_modulo(lirno_aplicativo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/comandos_do_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lancamento.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell.cpp
  DEPS lirno_aplicativo_logica lirno_comandos lirno_janelas lirno_janelas_fila lirno_ponte
    lirno_bandeja lirno_mini lirno_programa lirno_arquivos_ui lirno_aplicacao lirno_launcher
    lirno_plataforma_instancia lirno_plataforma_usuario lirno_processos)
