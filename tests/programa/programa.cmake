# Tests of the program: the start-up as a decision table, the command-line flows, and the
# real launcher run as a process. The launcher is built a second time with the test
# configuration, so that the end-to-end tests have one that assembles the real service;
# without its symbols it is a fraction of the size, and the tests copy it.
add_executable(lnlauncher-app-teste ${CMAKE_CURRENT_LIST_DIR}/principal_teste.cpp)
target_link_libraries(lnlauncher-app-teste PRIVATE lirno_opcoes lirno_programa
  lirno_aplicativo lirno_catalogo_teste)
target_link_options(lnlauncher-app-teste PRIVATE -s)

lirno_teste(testes_programa
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/desinstalacao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/partida_test.cpp
  DEPS lirno_programa lirno_apoio_teste)

lirno_teste(testes_programa_real
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programa_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/troca_test.cpp
  DEPS lirno_programa lirno_autoatualizacao lirno_launcher lirno_apoio_teste
    lirno_plataforma_troca)
target_compile_definitions(testes_programa_real PRIVATE
  LIRNO_PROGRAMA="$<TARGET_FILE:lnlauncher-app>"
  LIRNO_PROGRAMA_TESTE="$<TARGET_FILE:lnlauncher-app-teste>"
  LIRNO_AJUDANTE_TROCA="$<TARGET_FILE:ajudante_troca>")
add_dependencies(testes_programa_real lnlauncher-app lnlauncher-app-teste ajudante_troca)
