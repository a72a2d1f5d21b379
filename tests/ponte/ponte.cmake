# Tests of the web bridge's rules, without WebKit, and the types of the embedded files.
lirno_teste(testes_ponte
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocolo_test.cpp
  DEPS lirno_ponte_protocolo lirno_arquivos_ui)
