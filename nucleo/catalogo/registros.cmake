# Catalog, package and certificate records and their readers.
lirno_modulo(lirno_registros
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registros.cpp
  DEPS lirno_json lirno_base)
