# The strict JSON reader and typed record reading.
lirno_modulo(lirno_json
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json.cpp
    ${CMAKE_CURRENT_LIST_DIR}/leitura.cpp
  DEPS lirno_base nlohmann_json::nlohmann_json)
