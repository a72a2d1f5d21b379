# The set-up and configure scripts: what each command installs, the missing-root path, and
# that the commands sharing a build folder configure the same build commands.
add_test(NAME scripts_setup
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME scripts_configurar
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/configurar_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(scripts_configurar PROPERTIES TIMEOUT 300)
