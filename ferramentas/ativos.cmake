# The asset-table builder (run at build time) and ln-ativos, which looks into the table.
lirno_modulo(lirno_gerador_ativos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gerador_ativos.cpp
  DEPS PkgConfig::BROTLI OpenSSL::Crypto)

add_executable(gerar_ativos ${CMAKE_CURRENT_LIST_DIR}/gerar_ativos.cpp)
target_link_libraries(gerar_ativos PRIVATE lirno_opcoes lirno_gerador_ativos)

add_executable(ln-ativos ${CMAKE_CURRENT_LIST_DIR}/ln_ativos.cpp)
target_link_libraries(ln-ativos PRIVATE lirno_opcoes lirno_arquivos_ui)

