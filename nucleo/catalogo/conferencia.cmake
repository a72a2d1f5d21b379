# Catalog verification: trust chain, content rules and anti-rollback.
lirno_modulo(lirno_conferencia
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/conferencia.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conteudo.cpp
  DEPS lirno_registros lirno_minisign lirno_regras lirno_base)
