# Benchmark: the demo launcher's start and idle memory against a bare WebKitGTK window, under
# an Xvfb it starts itself. A plain program (not Google Benchmark): each sample is a process.
add_executable(janela_nua ${CMAKE_CURRENT_LIST_DIR}/janela_nua.cpp)
target_link_libraries(janela_nua PRIVATE lirno_opcoes PkgConfig::GTK3 PkgConfig::WEBKIT)
# sonda_demo comes with the tests; lirno-demo is declared later (ferramentas), in every build.
if(TARGET lirno_apoio_teste AND TARGET sonda_demo)
  add_executable(bench_partida ${CMAKE_CURRENT_LIST_DIR}/partida.cpp)
  target_link_libraries(bench_partida PRIVATE lirno_opcoes lirno_apoio_teste lirno_servidor_teste
    lirno_bench_apoio lirno_arquivos_ui PkgConfig::GTK3)
  target_compile_definitions(bench_partida PRIVATE
    LIRNO_SONDA_DEMO="$<TARGET_FILE:sonda_demo>" LIRNO_DEMO="$<TARGET_FILE:lirno-demo>"
    LIRNO_DEMO_PASTA="${PROJECT_BINARY_DIR}/demo" LIRNO_JANELA_NUA="$<TARGET_FILE:janela_nua>")
  add_dependencies(bench_partida sonda_demo lirno-demo janela_nua)
endif()
