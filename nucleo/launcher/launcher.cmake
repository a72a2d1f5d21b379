# The service's side of the launcher's own replacement: markers, confirmation, the
# start-up check, process stopping, and the record text.
lirno_modulo(lirno_launcher
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/confirmacao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/marcadores.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parada.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registro.cpp
  DEPS lirno_apps lirno_operacao lirno_base lirno_plataforma_troca lirno_plataforma)
