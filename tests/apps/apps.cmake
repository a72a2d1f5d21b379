# Tests of the apps module.
lirno_teste(testes_apps
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mensagens_nativas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotinas_test.cpp
  DEPS lirno_apps lirno_processos lirno_apoio_teste)
target_compile_definitions(testes_apps PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_apps ajudante_processo)
