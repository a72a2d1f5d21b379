# The web bridge: its rules apart from WebKit (tested headless), and the bridge over WebKitGTK.
if(NOT TARGET PkgConfig::WEBKIT)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1)
endif()
lirno_modulo(lirno_ponte_protocolo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocolo.cpp
  DEPS lirno_base nlohmann_json::nlohmann_json)
lirno_modulo(lirno_ponte
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ponte.cpp
    ${CMAKE_CURRENT_LIST_DIR}/script_injetado.cpp
  DEPS lirno_ponte_protocolo lirno_janelas_fila lirno_aplicacao lirno_ativos PkgConfig::WEBKIT)
