# Benchmark: a cold catalog refresh against one curl GET, whole processes, paired.
# Needs the loopback test server and test catalogs, so only in builds with the tests.
if(TARGET lirno_servico_teste)
  lirno_bench(bench_atualizacao_catalogo
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/atualizacao_catalogo.cpp
    DEPS lirno_servico lirno_servico_teste lirno_bench_apoio CURL::libcurl)
endif()
