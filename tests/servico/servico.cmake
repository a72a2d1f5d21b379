# Tests of the service.
lirno_teste(testes_servico
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/atualizacao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fachada_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/visao_test.cpp
  DEPS lirno_servico lirno_servico_teste)
target_compile_definitions(testes_servico PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_servico ajudante_processo)
