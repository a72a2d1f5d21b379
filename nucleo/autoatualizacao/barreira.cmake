# The exit barrier that the swap holds around its renames and the process's exit honours.
lirno_modulo(lirno_barreira_de_saida
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/barreira.cpp
  DEPS lirno_plataforma)
target_link_libraries(lirno_autoatualizacao PUBLIC lirno_barreira_de_saida)
