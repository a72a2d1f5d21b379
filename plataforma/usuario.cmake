# What belongs to the user's session: the private temporary folder, and the removal of a
# program's own file after it has ended.
lirno_modulo(lirno_plataforma_usuario
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pasta_do_usuario_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/remocao_adiada_linux.cpp
  DEPS lirno_plataforma)
