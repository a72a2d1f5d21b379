# Tests of the Authenticode signer check, with fake query outputs and a fake program.
lirno_teste(testes_authenticode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/authenticode_test.cpp
  DEPS lirno_authenticode lirno_apoio_teste)
