# Dumping an emulated hive whole, for tests that compare a registry's full content.
lirno_modulo(lirno_registro_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/registro_teste.cpp
  DEPS lirno_plataforma)
