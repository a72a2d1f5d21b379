# The whole-file replacement belongs to the platform library: the registry uses it too.
target_sources(lirno_plataforma PRIVATE ${CMAKE_CURRENT_LIST_DIR}/substituicao_linux.cpp)
