# Benchmark: reading a 1 MiB catalog against nlohmann::json.
lirno_bench(bench_catalogo_leitura
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/catalogo_leitura.cpp
  DEPS lirno_registros lirno_bench_apoio nlohmann_json::nlohmann_json)
