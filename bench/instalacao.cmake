# Benchmark: installing a ~200 MB package from the loopback TLS server against curl, digest,
# minisign and unzip or bsdtar run by hand. Not run by the test suite (it writes over 1 GB
# and takes minutes); needs the test server and signer, so only in builds with the tests.
if(TARGET lirno_servidor_teste)
  lirno_bench(bench_instalacao
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/instalacao.cpp
    DEPS lirno_apps lirno_bench_apoio lirno_servidor_teste lirno_catalogo_teste
      nlohmann_json::nlohmann_json)
  target_compile_definitions(bench_instalacao PRIVATE
    LIRNO_PACOTE_RAIZES_PEM="${LIRNO_PACOTE_RAIZES_PEM}")
endif()
