# Tests of the URL parser and the field rules.
lirno_teste(testes_url
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/url_test.cpp
  DEPS lirno_url nlohmann_json::nlohmann_json)

lirno_teste(testes_regras
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/regras_test.cpp
  DEPS lirno_regras)
