# Tests of the command-line readers.
lirno_teste(testes_linha_de_comando
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/argumentos_test.cpp
  DEPS lirno_linha_de_comando)
