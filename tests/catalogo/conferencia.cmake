# Tests of catalog verification and the content rules.
lirno_teste(testes_conferencia
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/conferencia_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conteudo_test.cpp
  DEPS lirno_conferencia lirno_catalogo_teste)
