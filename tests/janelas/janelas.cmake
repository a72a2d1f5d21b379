# Tests of the framework layer: the window table, size rule and work queue headless, and
# the real windows and web bridge under a display that the test program starts itself.
lirno_teste(testes_janelas
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/descricao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fila_test.cpp
  DEPS lirno_janelas_descricao lirno_janelas_fila)

lirno_teste(testes_janelas_gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/janelas_gui_test.cpp
  DEPS lirno_janelas lirno_bandeja lirno_arquivos_ui lirno_apoio_teste)

# A stand-in StatusNotifier watcher, so that the tray tests have a host on their own bus.
add_executable(vigia_bandeja ${PROJECT_SOURCE_DIR}/tests/apoio/vigia_bandeja.cpp)
target_link_libraries(vigia_bandeja PRIVATE lirno_opcoes PkgConfig::GLIB)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
target_link_libraries(vigia_bandeja PRIVATE PkgConfig::GIO)
target_compile_definitions(testes_janelas_gui PRIVATE LIRNO_VIGIA_BANDEJA="$<TARGET_FILE:vigia_bandeja>")
add_dependencies(testes_janelas_gui vigia_bandeja)
