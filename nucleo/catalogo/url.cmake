lirno_modulo(lirno_url
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/url_codificacao.cpp
  DEPS lirno_base)
