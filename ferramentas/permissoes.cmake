# The permission data as JSON, read by the page tests' fake bridge.
add_executable(ln-permissoes ${CMAKE_CURRENT_LIST_DIR}/ln_permissoes.cpp)
target_link_libraries(ln-permissoes PRIVATE lirno_opcoes lirno_aplicacao)
