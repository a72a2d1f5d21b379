lirno_teste(testes_download
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_test.cpp
  DEPS lirno_download lirno_servidor_teste)
