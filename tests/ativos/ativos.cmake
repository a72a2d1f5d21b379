# Tests of the asset-table builder, the run-time lookup, the table this build embeds and the
# ln-ativos command.
lirno_teste(testes_ativos
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gerador_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/arquivos_ui_test.cpp
  DEPS lirno_gerador_ativos lirno_arquivos_ui lirno_apoio_teste OpenSSL::Crypto)
target_compile_definitions(testes_ativos PRIVATE
  LIRNO_FONTE_UI="${PROJECT_SOURCE_DIR}/ui"
  LIRNO_LN_ATIVOS="$<TARGET_FILE:ln-ativos>")
add_dependencies(testes_ativos ln-ativos)
