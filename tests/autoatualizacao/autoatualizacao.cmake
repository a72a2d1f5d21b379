# Tests of the launcher's swap, with a helper program that plays the old and the new
# launcher and confirms through the real service.
add_executable(ajudante_troca ${CMAKE_CURRENT_LIST_DIR}/ajudante_troca.cpp)
target_link_libraries(ajudante_troca PRIVATE lirno_opcoes lirno_servico lirno_autoatualizacao)
# Each test copies it a few times: without its symbols it is a fraction of the size.
target_link_options(ajudante_troca PRIVATE -s)

lirno_teste(testes_autoatualizacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ponta_a_ponta_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotinas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefa_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/troca_test.cpp
  DEPS lirno_autoatualizacao lirno_launcher lirno_apoio_teste lirno_plataforma_troca)
target_compile_definitions(testes_autoatualizacao PRIVATE
  LIRNO_AJUDANTE_TROCA="$<TARGET_FILE:ajudante_troca>")
add_dependencies(testes_autoatualizacao ajudante_troca)
