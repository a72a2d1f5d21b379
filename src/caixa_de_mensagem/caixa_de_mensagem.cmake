# The message box of the command-line flows: GTK with a display, standard error without.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0)
endif()
lirno_modulo(lirno_caixa_de_mensagem
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/caixa_erro_padrao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caixa_gtk.cpp
  DEPS lirno_plataforma PkgConfig::GTK3)
