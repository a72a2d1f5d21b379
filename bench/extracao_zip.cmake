# Not run by the test suite: it writes some 600 MB and needs bsdtar and unzip.
lirno_bench(bench_extracao_zip
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/extracao_zip.cpp
  DEPS lirno_zip_seguro lirno_bench_apoio)
