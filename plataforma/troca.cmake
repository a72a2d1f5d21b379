# The platform calls of the launcher's own replacement: child processes with a handle,
# the script runner, stopping processes by executable, the swap's
# file operations.
lirno_modulo(lirno_plataforma_troca
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/arquivos_troca_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/executor_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filho_linux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parada_linux.cpp
  DEPS lirno_plataforma)
