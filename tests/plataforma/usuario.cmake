# Tests of the user's private temporary folder and of the removal after a process's end.
lirno_teste(testes_plataforma_usuario
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usuario_test.cpp
  DEPS lirno_plataforma_usuario lirno_apoio_teste)
