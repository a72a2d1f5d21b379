# The demo: its download host (built on the test server and signer), the app its packages
# carry, and a launcher built with the keys that host makes. Configured in every build, so
# that scripts/demo needs none of the test tools.
add_executable(lirno-demo-app ${CMAKE_CURRENT_LIST_DIR}/app_demo.cpp)
target_link_libraries(lirno-demo-app PRIVATE lirno_opcoes lirno_plataforma PkgConfig::GTK3)

lirno_modulo(lirno_arquivos_demo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/arquivos_demo.cpp
  DEPS lirno_instalacao_teste lirno_apoio_teste)
target_compile_definitions(lirno_arquivos_demo PRIVATE
  LIRNO_APP_DEMO="$<TARGET_FILE:lirno-demo-app>")
add_dependencies(lirno_arquivos_demo lirno-demo-app)

add_executable(lirno-demo ${CMAKE_CURRENT_LIST_DIR}/lirno_demo.cpp)
target_link_libraries(lirno-demo PRIVATE lirno_opcoes lirno_arquivos_demo lirno_instalacao_teste
  lirno_catalogo_teste lirno_servidor_teste lirno_assinatura_teste lirno_plataforma
  PkgConfig::SODIUM)

set(_demo ${PROJECT_BINARY_DIR}/demo)
add_custom_command(OUTPUT ${_demo}/textos_demo.hpp
  COMMAND lirno-demo chaves ${_demo}
  DEPENDS lirno-demo
  COMMENT "Chaves da demonstração")
add_custom_target(lirno_textos_demo DEPENDS ${_demo}/textos_demo.hpp)

add_executable(lnlauncher-demo ${CMAKE_CURRENT_LIST_DIR}/main_demo.cpp)
add_dependencies(lnlauncher-demo lirno_textos_demo)
target_include_directories(lnlauncher-demo PRIVATE ${_demo})
set_target_properties(lnlauncher-demo PROPERTIES OUTPUT_NAME "lnlauncher-app.exe"
  RUNTIME_OUTPUT_DIRECTORY ${_demo}/bin)
target_link_libraries(lnlauncher-demo PRIVATE lirno_opcoes lirno_programa lirno_aplicativo)
