# Tests of the platform calls of the launcher's replacement: child processes, the script
# runner and its scripts, and process stopping with real processes.
add_executable(ajudante_parada ${CMAKE_CURRENT_LIST_DIR}/ajudante_parada.cpp)
target_link_libraries(ajudante_parada PRIVATE lirno_opcoes lirno_plataforma_troca)

lirno_teste(testes_plataforma_troca
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/executor_script_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filho_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parada_test.cpp
  DEPS lirno_plataforma_troca lirno_base lirno_apoio_teste)
target_compile_definitions(testes_plataforma_troca PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>"
  LIRNO_AJUDANTE_PARADA="$<TARGET_FILE:ajudante_parada>")
add_dependencies(testes_plataforma_troca ajudante_processo ajudante_parada)
