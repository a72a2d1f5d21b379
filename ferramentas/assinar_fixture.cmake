# The test signer library sits beside the tests but is declared here: this folder is
# configured in every build, tests/ only when the tests are on.
lirno_modulo(lirno_assinatura_teste
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/apoio/assinatura_teste.cpp
  DEPS PkgConfig::SODIUM)

add_executable(assinar_fixture ${CMAKE_CURRENT_LIST_DIR}/assinar_fixture.cpp)
target_link_libraries(assinar_fixture PRIVATE lirno_opcoes lirno_assinatura_teste)
