# Large growing buffers, in huge pages where the system offers them.
target_sources(lirno_plataforma PRIVATE ${CMAKE_CURRENT_LIST_DIR}/memoria_grande_linux.cpp)
