# Large growing buffers, in huge pages where the system offers them, made ready by a helper
# thread and read by followers on threads of their own.
find_package(Threads REQUIRED)
target_sources(lirno_plataforma PRIVATE ${CMAKE_CURRENT_LIST_DIR}/memoria_grande_linux.cpp)
target_link_libraries(lirno_plataforma PUBLIC Threads::Threads)
