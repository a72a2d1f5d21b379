# One launcher per user: the lock file and the socket in the user's private folder.
lirno_modulo(lirno_plataforma_instancia
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/instancia_unica_linux.cpp
  DEPS lirno_plataforma)
