# The HTTPS download. The root certificates (Debian's bundle, plus LIRNO_CA_EXTRA when set)
# become a C++ source at build time, with an index by subject name, so the program never
# reads a certificate store at run time and parses only the roots a chain asks for.
# Debian's own Mozilla set, never the machine's merged bundle, which also carries local
# additions (a build machine's proxy or company roots must not ship in the program).
file(GLOB LIRNO_PACOTE_RAIZES CONFIGURE_DEPENDS /usr/share/ca-certificates/mozilla/*.crt)
list(SORT LIRNO_PACOTE_RAIZES)
if(NOT LIRNO_PACOTE_RAIZES)
  message(FATAL_ERROR "no root certificate under /usr/share/ca-certificates/mozilla")
endif()
# One bundle file, each certificate file followed by a line feed; the tests read it too.
set(LIRNO_PACOTE_RAIZES_PEM ${LIRNO_GERADO}/lirno/raizes_pacote.pem CACHE INTERNAL "")
set(_pem "")
foreach(_arquivo ${LIRNO_PACOTE_RAIZES})
  file(READ ${_arquivo} _conteudo)
  string(APPEND _pem "${_conteudo}\n")
endforeach()
file(CONFIGURE OUTPUT ${LIRNO_PACOTE_RAIZES_PEM} CONTENT "${_pem}" @ONLY)
set(_raizes_fonte ${LIRNO_GERADO}/lirno/raizes_embutidas.cpp)
set(_raizes_depende ${LIRNO_PACOTE_RAIZES_PEM} gerar_raizes)
set(_raizes_extra "")
if(NOT LIRNO_CA_EXTRA STREQUAL "")
  list(APPEND _raizes_depende ${LIRNO_CA_EXTRA})
  set(_raizes_extra ${LIRNO_CA_EXTRA})
endif()
add_custom_command(
  OUTPUT ${_raizes_fonte}
  COMMAND gerar_raizes ${_raizes_fonte} ${LIRNO_PACOTE_RAIZES_PEM} ${_raizes_extra}
  DEPENDS ${_raizes_depende}
  COMMENT "Embedding the root certificates"
  VERBATIM)

lirno_modulo(lirno_rede
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/download.cpp
    ${CMAKE_CURRENT_LIST_DIR}/raizes.cpp
    ${_raizes_fonte}
  DEPS lirno_base CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
