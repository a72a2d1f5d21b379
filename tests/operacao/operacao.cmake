# Tests of the operation frame.
lirno_teste(testes_operacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/contexto_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/estado_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/falhas_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trava_test.cpp
  DEPS lirno_operacao lirno_servico_teste lirno_apoio_teste)
