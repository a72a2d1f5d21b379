lirno_modulo(lirno_zip_seguro
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/leitor_zip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resumo_sha256.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_seguro.cpp
  DEPS lirno_regras lirno_base lirno_plataforma_extracao PkgConfig::LIBZIP ZLIB::ZLIB OpenSSL::Crypto)
