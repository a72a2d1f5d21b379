# Tests of minisign, also against the real minisign tool.
lirno_teste(testes_minisign
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/minisign_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minisign_interop_test.cpp
  DEPS lirno_minisign lirno_assinatura_teste)
# The interoperability tests run the fixture program.
add_dependencies(testes_minisign assinar_fixture)
