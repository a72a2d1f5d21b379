# ln-comando: drives the command layer from the command line, with a fake shell.
add_executable(ln-comando ${CMAKE_CURRENT_LIST_DIR}/ln_comando.cpp)
target_link_libraries(ln-comando PRIVATE lirno_opcoes lirno_comandos lirno_programa)
