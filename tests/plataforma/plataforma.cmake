# Tests of the platform backends.
lirno_teste(testes_plataforma
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/registro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/relogio_test.cpp
  DEPS lirno_plataforma lirno_apoio_teste)
