# The build step that embeds the root certificates (used by nucleo/rede/rede.cmake).
add_executable(gerar_raizes ${CMAKE_CURRENT_LIST_DIR}/gerar_raizes.cpp)
target_link_libraries(gerar_raizes PRIVATE lirno_opcoes OpenSSL::Crypto)
