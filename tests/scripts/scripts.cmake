# The set-up, configure and demo scripts: what each command installs, the missing-root path,
# that the commands sharing a build folder configure the same build commands, and that the
# demo starts its launcher only once its host serves.
add_test(NAME scripts_setup
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME scripts_configurar
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/configurar_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(scripts_configurar PROPERTIES TIMEOUT 300)
# scripts/demo against the built demo host, with its port taken and free.
add_test(NAME scripts_demo
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_test.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:lirno-demo>)
set_tests_properties(scripts_demo PROPERTIES TIMEOUT 300)
