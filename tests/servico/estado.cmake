lirno_teste(testes_estado
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/estado_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/falhas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trava_test.cpp
  DEPS lirno_estado lirno_apoio_teste)
