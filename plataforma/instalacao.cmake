# The platform calls of the launcher's own install and uninstall and of the signature
# query: a program's output read through a pipe within a time limit. (Folder removal is
# part of lirno_plataforma itself, see remocao.cmake.)
find_package(Threads REQUIRED)
lirno_modulo(lirno_plataforma_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/authenticode_linux.cpp
  DEPS lirno_plataforma_troca lirno_plataforma Threads::Threads)
