# Tests of the service's side of the launcher's replacement.
lirno_teste(testes_launcher
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/confirmacao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/marcadores_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registro_test.cpp
  DEPS lirno_launcher lirno_processos lirno_apoio_teste)
