# Signed test packages, and snapshots of an installation for all-or-nothing tests.
lirno_modulo(lirno_instalacao_teste
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/foto_instalacao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pacote_teste.cpp
  DEPS lirno_catalogo_teste lirno_servidor_teste lirno_zip_cru_teste lirno_registro_teste
    lirno_apoio_teste lirno_base)
