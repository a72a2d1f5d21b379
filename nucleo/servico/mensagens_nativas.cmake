lirno_modulo(lirno_mensagens_nativas
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mensagens_nativas.cpp
  DEPS lirno_pastas lirno_base lirno_plataforma nlohmann_json::nlohmann_json)
