# Tests of the service's install, update, update-all and repair operations.
lirno_teste(testes_operacoes_instalacao
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/operacoes_instalacao_test.cpp
  DEPS lirno_servico lirno_servico_teste lirno_instalacao_teste lirno_lnkinfo_teste
    lirno_apoio_teste)
target_compile_definitions(testes_operacoes_instalacao PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_operacoes_instalacao ajudante_processo)
