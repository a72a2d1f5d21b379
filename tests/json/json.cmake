# Tests of the strict JSON reader and typed reading.
lirno_teste(testes_json
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/leitura_test.cpp
  DEPS lirno_json)
