# The mini update-and-open flow, over ports and the command layer's mini state (tested
# headless with a fake service).
lirno_modulo(lirno_mini
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fluxo_mini.cpp
  DEPS lirno_comandos lirno_servico)
