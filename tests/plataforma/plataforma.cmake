lirno_teste(testes_plataforma
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/registro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tempo_preciso_test.cpp
  DEPS lirno_plataforma lirno_plataforma_bloqueio lirno_apoio_teste)
