# The command-line vocabulary: the strict readers of flags and deep links.
lirno_modulo(lirno_linha_de_comando
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/argumentos.cpp
  DEPS lirno_regras lirno_url lirno_launcher lirno_base)
