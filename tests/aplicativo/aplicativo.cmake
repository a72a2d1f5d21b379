# Tests of the set-up hook, the second-instance hand-over and the start-up threads.
lirno_teste(testes_aplicativo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/configurar_test.cpp
  DEPS lirno_aplicativo_logica lirno_comandos lirno_apoio_teste)

# The real program with a probe that reads its pages through WebKit (the shell tests and
# the start benchmark).
add_executable(sonda_shell ${CMAKE_CURRENT_LIST_DIR}/sonda_shell.cpp)
target_link_libraries(sonda_shell PRIVATE lirno_opcoes lirno_programa lirno_aplicativo
  PkgConfig::WEBKIT)

# The same probe in the demo launcher, built with the demo host's keys.
add_executable(sonda_demo ${CMAKE_CURRENT_LIST_DIR}/sonda_shell.cpp)
target_compile_definitions(sonda_demo PRIVATE LIRNO_SONDA_DEMO)
target_include_directories(sonda_demo PRIVATE ${PROJECT_BINARY_DIR}/demo)
add_dependencies(sonda_demo lirno_textos_demo)
target_link_libraries(sonda_demo PRIVATE lirno_opcoes lirno_programa lirno_aplicativo
  PkgConfig::WEBKIT)

# The real program under a display that the test program starts itself.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
lirno_teste(testes_shell_gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_gui_test.cpp
  DEPS lirno_plataforma_instancia lirno_apoio_teste lirno_processos lirno_arquivos_demo
    CURL::libcurl PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::X11)
target_compile_definitions(testes_shell_gui PRIVATE LIRNO_PROGRAMA="$<TARGET_FILE:lnlauncher-app>"
  LIRNO_VIGIA_BANDEJA="$<TARGET_FILE:vigia_bandeja>"
  LIRNO_SONDA_SHELL="$<TARGET_FILE:sonda_shell>"
  LIRNO_SONDA_DEMO="$<TARGET_FILE:sonda_demo>" LIRNO_DEMO="$<TARGET_FILE:lirno-demo>"
  LIRNO_DEMO_PASTA="${PROJECT_BINARY_DIR}/demo")
add_dependencies(testes_shell_gui lnlauncher-app vigia_bandeja sonda_shell sonda_demo lirno-demo)
