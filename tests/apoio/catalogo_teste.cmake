lirno_modulo(lirno_catalogo_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalogo_teste.cpp
  DEPS lirno_assinatura_teste lirno_base nlohmann_json::nlohmann_json)
