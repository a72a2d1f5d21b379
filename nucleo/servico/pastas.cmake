lirno_modulo(lirno_pastas
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pastas.cpp
  DEPS lirno_json lirno_base)
