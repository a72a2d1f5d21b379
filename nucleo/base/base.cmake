# The base module: errors, built-in configuration, locations and small utilities.
lirno_modulo(lirno_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/configuracao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/erro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utilidades.cpp
  DEPS lirno_plataforma PkgConfig::UTF8PROC OpenSSL::Crypto)
target_include_directories(lirno_base PUBLIC ${LIRNO_GERADO})
