# The HTTPS download. Run with -P, this same file is the build step that turns the
# root certificates (Debian's bundle, plus LIRNO_CA_EXTRA when set) into a C++ source,
# so the program never reads a certificate store at run time.
if(CMAKE_SCRIPT_MODE_FILE)
  set(_pem "")
  foreach(_arquivo IN ITEMS "${PACOTE_RAIZES}" "${RAIZ_EXTRA}")
    if(NOT _arquivo STREQUAL "")
      file(READ "${_arquivo}" _conteudo)
      string(APPEND _pem "${_conteudo}\n")
    endif()
  endforeach()
  string(FIND "${_pem}" "-----BEGIN CERTIFICATE-----" _inicio)
  if(_inicio LESS 0)
    message(FATAL_ERROR "no certificate in ${PACOTE_RAIZES} ${RAIZ_EXTRA}")
  endif()
  string(HEX "${_pem}" _hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  file(WRITE "${SAIDA}.tmp"
    "// Generated at build time from the root certificate bundle. Do not edit.\n"
    "#include \"nucleo/rede/raizes_embutidas.hpp\"\n\n"
    "namespace lirno::rede {\nnamespace {\nconst unsigned char dados[] = {${_bytes}};\n}  // namespace\n\n"
    "std::string_view raizes_embutidas() {\n"
    "  return {reinterpret_cast<const char*>(dados), sizeof(dados)};\n}\n\n"
    "}  // namespace lirno::rede\n")
  file(RENAME "${SAIDA}.tmp" "${SAIDA}")
  return()
endif()

set(LIRNO_PACOTE_RAIZES /etc/ssl/certs/ca-certificates.crt)
set(_raizes_fonte ${LIRNO_GERADO}/lirno/raizes_embutidas.cpp)
set(_raizes_depende ${LIRNO_PACOTE_RAIZES} ${CMAKE_CURRENT_LIST_FILE})
if(NOT LIRNO_CA_EXTRA STREQUAL "")
  list(APPEND _raizes_depende ${LIRNO_CA_EXTRA})
endif()
add_custom_command(
  OUTPUT ${_raizes_fonte}
  COMMAND ${CMAKE_COMMAND} -DPACOTE_RAIZES=${LIRNO_PACOTE_RAIZES} -DRAIZ_EXTRA=${LIRNO_CA_EXTRA}
    -DSAIDA=${_raizes_fonte} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${_raizes_depende}
  COMMENT "Embedding the root certificates"
  VERBATIM)

lirno_modulo(lirno_rede
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/download.cpp
    ${_raizes_fonte}
  DEPS lirno_base CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
