# What the package benchmarks share: the generated package, running and timing programs.
lirno_modulo(lirno_bench_apoio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/apoio_bench.cpp
  DEPS lirno_base PkgConfig::LIBZIP)
