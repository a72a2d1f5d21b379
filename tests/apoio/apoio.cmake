# Shared test helpers: temporary folders and environments.
lirno_modulo(lirno_apoio_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/temporario.cpp
  DEPS lirno_plataforma)
