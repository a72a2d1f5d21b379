# The demo: its download host (built on the test server and signer) and a launcher built
# with the keys that host makes. Only with the tests, whose helpers it uses.
if(LIRNO_TESTES)
  add_executable(lirno-demo ${CMAKE_CURRENT_LIST_DIR}/lirno_demo.cpp)
  target_link_libraries(lirno-demo PRIVATE lirno_opcoes lirno_instalacao_teste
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
endif()
