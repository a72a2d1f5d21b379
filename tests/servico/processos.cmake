# A compiled helper: a running image is what makes a folder in use, which a script run
# by an interpreter would not show.
add_executable(ajudante_processo ${CMAKE_CURRENT_LIST_DIR}/ajudante_processo.cpp)
target_link_libraries(ajudante_processo PRIVATE lirno_opcoes)

lirno_teste(testes_processos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/processos_test.cpp
  DEPS lirno_servico_processos lirno_processos lirno_apoio_teste)
target_compile_definitions(testes_processos PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_processos ajudante_processo)
