# Tests of the command layer: the JSON contract, the dispatcher, the commands over fakes,
# the one exit, the launcher update with real swap processes, and the tool ln-comando.
lirno_teste(testes_comandos
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/comandos_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contrato_json_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/despachante_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/launcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ln_comando_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/saida_test.cpp
  DEPS lirno_comandos lirno_apoio_teste lirno_plataforma_troca)
target_compile_definitions(testes_comandos PRIVATE
  LIRNO_AJUDANTE_TROCA="$<TARGET_FILE:ajudante_troca>"
  LIRNO_LN_COMANDO="$<TARGET_FILE:ln-comando>")
add_dependencies(testes_comandos ajudante_troca ln-comando)
