# The maker's values, fixed at build time. Empty root keys, hosts or domains make the
# launcher run unconfigured, which is the safe default.
set(LIRNO_CHAVES_RAIZ "" CACHE STRING "Catalog root keys (minisign public keys, comma-separated)")
set(LIRNO_URL_CATALOGO "" CACHE STRING "Catalog address (https, the download host, /catalogo.json)")
set(LIRNO_HOSTS_DOWNLOAD "" CACHE STRING "Download hosts (comma-separated)")
set(LIRNO_DOMINIOS "" CACHE STRING "Web domains allowed for links (comma-separated)")
set(LIRNO_ORIGENS_NM "loja=chrome-extension://okbmapncheljfgidobpkncmaeohgfbla/"
  CACHE STRING "Native-messaging origins (name=origin, comma-separated)")
set(LIRNO_CHAVES_LAUNCHER "" CACHE STRING "Keys accepted for the launcher's own package (comma-separated)")
set(LIRNO_EMITIDO_MINIMO "1793777148" CACHE STRING "Floor for a catalog's issue time (Unix seconds)")
set(LIRNO_CA_EXTRA "" CACHE FILEPATH "Optional extra root certificate (PEM) for a local test server")

set(LIRNO_GERADO ${PROJECT_BINARY_DIR}/gerado)
configure_file(${PROJECT_SOURCE_DIR}/cmake/construcao.hpp.in ${LIRNO_GERADO}/lirno/construcao.hpp @ONLY)
