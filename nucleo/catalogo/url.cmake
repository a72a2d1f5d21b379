# The URL parser and the catalog field rules.
lirno_modulo(lirno_url
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_codificacao.cpp
  DEPS lirno_base)

lirno_modulo(lirno_regras
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/regras.cpp
    ${CMAKE_CURRENT_LIST_DIR}/regras_url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texto_valido.cpp
  DEPS lirno_url lirno_base PkgConfig::UTF8PROC)
