lirno_modulo(lirno_servico_processos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/processos.cpp
  DEPS lirno_processos lirno_regras lirno_base)
