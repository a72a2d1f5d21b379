# Tests of installing, updating and removing an app version, and of the migrations.
lirno_teste(testes_instalacao_app
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/instalacao_app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/migracoes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pasta_do_app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/remover_instalado_test.cpp
  DEPS lirno_apps lirno_servico_teste lirno_instalacao_teste lirno_lnkinfo_teste
    lirno_apoio_teste)
target_compile_definitions(testes_instalacao_app PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_instalacao_app ajudante_processo)
