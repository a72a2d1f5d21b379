# Tests of the tray's menu, dispatch and check, without a display.
lirno_teste(testes_bandeja
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  DEPS lirno_bandeja_logica)
