# The platform layer: every operating-system call behind narrow interfaces.
lirno_modulo(lirno_plataforma
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/arquivos_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bloqueio_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/erro_so_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/executavel_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registro_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/monotonico_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/relogio_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variaveis_linux.cpp
  DEPS nlohmann_json::nlohmann_json PkgConfig::UTF8PROC)
