# The HTTPS download. The root certificates (Debian's bundle, plus LIRNO_CA_EXTRA when set)
# become a C++ source at build time, with an index by subject name, so the program never
# reads a certificate store at run time and parses only the roots a chain asks for.
set(LIRNO_PACOTE_RAIZES /etc/ssl/certs/ca-certificates.crt)
set(_raizes_fonte ${LIRNO_GERADO}/lirno/raizes_embutidas.cpp)
set(_raizes_depende ${LIRNO_PACOTE_RAIZES} gerar_raizes)
set(_raizes_extra "")
if(NOT LIRNO_CA_EXTRA STREQUAL "")
  list(APPEND _raizes_depende ${LIRNO_CA_EXTRA})
  set(_raizes_extra ${LIRNO_CA_EXTRA})
endif()
add_custom_command(
  OUTPUT ${_raizes_fonte}
  COMMAND gerar_raizes ${_raizes_fonte} ${LIRNO_PACOTE_RAIZES} ${_raizes_extra}
  DEPENDS ${_raizes_depende}
  COMMENT "Embedding the root certificates"
  VERBATIM)

lirno_modulo(lirno_rede
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/download.cpp
    ${CMAKE_CURRENT_LIST_DIR}/raizes.cpp
    ${_raizes_fonte}
  DEPS lirno_base CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
