# A compiled helper: a running image is what makes a folder in use, which a script run
# by an interpreter would not show.
add_executable(ajudante_processo ${CMAKE_CURRENT_LIST_DIR}/ajudante_processo.cpp)
target_link_libraries(ajudante_processo PRIVATE lirno_opcoes)
