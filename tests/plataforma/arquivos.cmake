# Tests of the file seam.
lirno_teste(testes_arquivos
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/arquivos_test.cpp
  DEPS lirno_plataforma lirno_apoio_teste)
