# Fuzz target: the strict JSON reader and the catalog reader.
lirno_fuzz(fuzz_catalogo
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_catalogo.cpp
  DEPS lirno_registros nlohmann_json::nlohmann_json)
