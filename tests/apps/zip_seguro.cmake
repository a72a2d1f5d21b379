lirno_teste(testes_zip_seguro
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/zip_seguro_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_seguro_arquivos_test.cpp
  DEPS lirno_zip_seguro lirno_zip_cru_teste lirno_apoio_teste PkgConfig::LIBZIP)
