# Tests of staging the launcher's new version, the tray's check and update-then-open.
lirno_teste(testes_servico_preparo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/preparo_launcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bandeja_mini_test.cpp
  DEPS lirno_servico lirno_servico_teste lirno_instalacao_teste lirno_apoio_teste)
target_compile_definitions(testes_servico_preparo PRIVATE
  LIRNO_AJUDANTE_PROCESSO="$<TARGET_FILE:ajudante_processo>")
add_dependencies(testes_servico_preparo ajudante_processo)
