lirno_modulo(lirno_estado
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/estado.cpp
    ${CMAKE_CURRENT_LIST_DIR}/falhas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trava.cpp
  DEPS lirno_base lirno_json lirno_plataforma_bloqueio nlohmann_json::nlohmann_json)
