# Tests of the service's slots of the launcher's replacement and of the records.
lirno_teste(testes_servico_troca
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/troca_test.cpp
  DEPS lirno_servico lirno_servico_teste lirno_plataforma_troca lirno_processos)
