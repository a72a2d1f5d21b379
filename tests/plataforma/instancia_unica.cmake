# Tests of the single-instance lock and socket.
lirno_teste(testes_instancia_unica
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/instancia_unica_test.cpp
  DEPS lirno_plataforma_instancia lirno_apoio_teste)
