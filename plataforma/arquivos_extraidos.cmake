lirno_modulo(lirno_plataforma_extracao
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/arquivos_extraidos_linux.cpp
  DEPS lirno_plataforma)
