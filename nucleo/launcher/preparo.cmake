# Staging the launcher's own new version.
target_sources(lirno_launcher PRIVATE ${CMAKE_CURRENT_LIST_DIR}/preparo.cpp)
