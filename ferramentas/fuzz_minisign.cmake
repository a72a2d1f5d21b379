# Fuzz target: minisign key and signature decoding.
lirno_fuzz(fuzz_minisign
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_minisign.cpp
  DEPS lirno_minisign lirno_assinatura_teste)
