# Tests of the platform side of app integration: shell links and link-free file walks.
lirno_teste(testes_plataforma_integracao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lnk_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/percurso_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registro_falhas_test.cpp
  DEPS lirno_plataforma_integracao lirno_plataforma lirno_lnkinfo_teste lirno_apoio_teste)
