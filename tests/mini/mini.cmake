# Tests of the mini update-and-open flow.
lirno_teste(testes_mini
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fluxo_mini_test.cpp
  DEPS lirno_mini lirno_comandos)
