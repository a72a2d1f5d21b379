# Tests of the platform calls of the launcher's own install and uninstall and of the
# signature query: the query's pipe, reader and time limit.
lirno_teste(testes_plataforma_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/consulta_authenticode_test.cpp
  DEPS lirno_plataforma_instalacao lirno_apoio_teste)
