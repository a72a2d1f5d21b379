# Tests of the set-up hook, the second-instance hand-over and the start-up threads.
lirno_teste(testes_aplicativo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/configurar_test.cpp
  DEPS lirno_aplicativo_logica lirno_apoio_teste)
