# The tray: its menu, dispatch and check (plain logic, tested headless), and the tray icon
# and notifications over ayatana-appindicator and libnotify.
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
lirno_modulo(lirno_bandeja_logica
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verificacao.cpp
  DEPS lirno_servico lirno_regras)
lirno_modulo(lirno_bandeja
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bandeja.cpp
  DEPS lirno_bandeja_logica PkgConfig::GTK3 PkgConfig::APPINDICATOR PkgConfig::LIBNOTIFY)
