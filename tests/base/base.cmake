lirno_teste(testes_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/erro_test.cpp
  DEPS lirno_base)
