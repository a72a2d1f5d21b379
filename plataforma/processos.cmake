# The process seam: starting, finding and stopping programs.
lirno_modulo(lirno_processos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/processos_linux.cpp
  DEPS lirno_plataforma)
