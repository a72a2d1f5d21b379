# Tests: the view's JSON writer against the view fixtures that the page tests draw.
lirno_teste(testes_visao_json
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/visao_json_test.cpp
  DEPS lirno_servico)
