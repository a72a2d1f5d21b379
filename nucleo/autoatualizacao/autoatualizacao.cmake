# The launcher's swap: its routines, the sequence, the task and the relaunch.
lirno_modulo(lirno_autoatualizacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reabrir.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotinas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tarefa.cpp
    ${CMAKE_CURRENT_LIST_DIR}/troca.cpp
  DEPS lirno_launcher lirno_base lirno_processos lirno_plataforma_troca lirno_plataforma
    PkgConfig::SODIUM)
