# Benchmark: the launcher's start and idle memory against a bare WebKitGTK window, under an
# Xvfb it starts itself. A plain program (not Google Benchmark): each sample is a process.
add_executable(janela_nua ${CMAKE_CURRENT_LIST_DIR}/janela_nua.cpp)
target_link_libraries(janela_nua PRIVATE lirno_opcoes PkgConfig::GTK3 PkgConfig::WEBKIT)
if(TARGET lirno_apoio_teste AND TARGET sonda_shell)
  add_executable(bench_partida ${CMAKE_CURRENT_LIST_DIR}/partida.cpp)
  target_link_libraries(bench_partida PRIVATE lirno_opcoes lirno_apoio_teste lirno_arquivos_ui
    PkgConfig::GTK3)
  target_compile_definitions(bench_partida PRIVATE
    LIRNO_SONDA_SHELL="$<TARGET_FILE:sonda_shell>" LIRNO_JANELA_NUA="$<TARGET_FILE:janela_nua>")
  add_dependencies(bench_partida sonda_shell janela_nua)
endif()
