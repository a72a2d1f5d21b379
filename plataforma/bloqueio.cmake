lirno_modulo(lirno_plataforma_bloqueio
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bloqueio_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tempo_preciso_linux.cpp
  DEPS lirno_plataforma)
