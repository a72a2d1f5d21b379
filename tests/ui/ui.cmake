# Page tests: node's own test runner drives Debian's chromium through playwright-core against
# the assembled frontend folder (one browser per test file). Also the kit manifest check, and
# the manifest tool's own test, which needs no browser.
find_program(LIRNO_NODE node REQUIRED)
add_test(NAME kit_manifesto
  COMMAND ${LIRNO_NODE} ${PROJECT_SOURCE_DIR}/ferramentas/kit.mjs conferir)
add_test(NAME kit_manifesto_ferramenta
  COMMAND ${LIRNO_NODE} --test --test-reporter=tap ${CMAKE_CURRENT_LIST_DIR}/kit_manifesto.test.mjs)
file(GLOB _testes_ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
list(REMOVE_ITEM _testes_ui ${CMAKE_CURRENT_LIST_DIR}/kit_manifesto.test.mjs)
set(_ambiente "LIRNO_BUILD=${PROJECT_BINARY_DIR}" ${LIRNO_AMBIENTE_TESTES})
foreach(_t ${_testes_ui})
  get_filename_component(_nome ${_t} NAME_WE)
  add_test(NAME paginas_${_nome} COMMAND ${LIRNO_NODE} --test --test-reporter=tap ${_t})
  # The longest tests of the suite: a high cost makes CTest start them first.
  set_tests_properties(paginas_${_nome} PROPERTIES
    ENVIRONMENT "${_ambiente}"
    COST 1000
    TIMEOUT 900)
endforeach()
