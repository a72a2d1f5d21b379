lirno_teste(testes_mensagens_nativas
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mensagens_nativas_test.cpp
  DEPS lirno_mensagens_nativas lirno_apoio_teste)
