# The platform side of an app's Windows integration: shell links, the shell's change
# notification, and file walks that never follow links.
lirno_modulo(lirno_plataforma_integracao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lnk_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/percurso_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_linux.cpp
  DEPS lirno_plataforma PkgConfig::UTF8PROC)
