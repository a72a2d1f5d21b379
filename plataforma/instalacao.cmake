# The platform calls of the launcher's own install and uninstall and of the signature
# query: folder removal that never follows a link, and a program's output read through a
# pipe within a time limit.
find_package(Threads REQUIRED)
lirno_modulo(lirno_plataforma_instalacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/authenticode_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/remocao_de_pasta_linux.cpp
  DEPS lirno_plataforma_troca lirno_plataforma Threads::Threads)
