# Tests of the launcher's own install, uninstall, autostart and installer-page tasks, in a
# temporary profile with its own registry root.
lirno_teste(testes_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/desinstalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefas_test.cpp
  DEPS lirno_instalacao lirno_servico lirno_registro_teste lirno_lnkinfo_teste lirno_apoio_teste)


# The real program's silent install and uninstall.
lirno_teste(testes_instalacao_programa
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/programa_test.cpp
  DEPS lirno_plataforma lirno_base lirno_apoio_teste)
target_compile_definitions(testes_instalacao_programa PRIVATE
  LIRNO_PROGRAMA="$<TARGET_FILE:lnlauncher-app>")
add_dependencies(testes_instalacao_programa lnlauncher-app)
