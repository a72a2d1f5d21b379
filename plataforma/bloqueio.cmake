# The advisory file-lock seam.
lirno_modulo(lirno_plataforma_bloqueio
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bloqueio_linux.cpp
  DEPS lirno_plataforma)
