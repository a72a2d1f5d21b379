# The framework layer: the main loop with its work queue and exit, the window table and
# size rule (plain data, tested headless), and the windows over GTK.
if(NOT TARGET PkgConfig::GTK3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0)
endif()
if(NOT TARGET PkgConfig::WEBKIT)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1)
endif()
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)
lirno_modulo(lirno_janelas_fila
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fila.cpp
    ${CMAKE_CURRENT_LIST_DIR}/laco.cpp
  DEPS PkgConfig::GLIB)
lirno_modulo(lirno_janelas_descricao
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/descricao.cpp)
lirno_modulo(lirno_janelas
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/janelas.cpp
  DEPS lirno_janelas_descricao lirno_ponte PkgConfig::GTK3 PkgConfig::WEBKIT)
