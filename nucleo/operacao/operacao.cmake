# The operation frame: context, state and preferences, lock, folders, failure records.
lirno_modulo(lirno_operacao
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/contexto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/estado.cpp
    ${CMAKE_CURRENT_LIST_DIR}/falhas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pastas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trava.cpp
  DEPS lirno_conferencia lirno_registros lirno_rede lirno_json lirno_base lirno_plataforma_bloqueio
    nlohmann_json::nlohmann_json)
