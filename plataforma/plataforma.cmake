lirno_modulo(lirno_plataforma
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/erro_so_linux.cpp
  DEPS nlohmann_json::nlohmann_json PkgConfig::UTF8PROC)
