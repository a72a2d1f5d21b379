# Tests of the framework layer: the window table, size rule and work queue headless, and
# the real windows and web bridge under a display that the test program starts itself.
lirno_teste(testes_janelas
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/descricao_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fila_test.cpp
  DEPS lirno_janelas_descricao lirno_janelas_fila)

lirno_teste(testes_janelas_gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/janelas_gui_test.cpp
  DEPS lirno_janelas lirno_bandeja lirno_arquivos_ui lirno_apoio_teste)
