# The platform calls of the launcher's own install and uninstall: folder removal that never
# follows a link.
lirno_modulo(lirno_plataforma_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/remocao_de_pasta_linux.cpp
  DEPS lirno_plataforma)
