# Tests of the service's operations that open apps, pages, links and folders, uninstall an
# app and remove them all.
lirno_teste(testes_operacoes_apps
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/abrir_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desinstalar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interrupcao_test.cpp
  DEPS lirno_servico lirno_apps lirno_servico_teste lirno_instalacao_teste lirno_lnkinfo_teste
    lirno_apoio_teste)
target_compile_definitions(testes_operacoes_apps PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_operacoes_apps ajudante_processo)
