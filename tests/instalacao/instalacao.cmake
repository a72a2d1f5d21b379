# Tests of the launcher's own install, uninstall, autostart and installer-page tasks, in a
# temporary profile with its own registry root.
lirno_teste(testes_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/desinstalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefas_test.cpp
  DEPS lirno_instalacao lirno_servico lirno_registro_teste lirno_lnkinfo_teste lirno_apoio_teste)

