# Test catalogs and a real service over a temporary profile.
lirno_modulo(lirno_catalogo_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalogo_teste.cpp
  DEPS lirno_assinatura_teste lirno_base nlohmann_json::nlohmann_json)

lirno_modulo(lirno_servico_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/servico_teste.cpp
  DEPS lirno_servico lirno_catalogo_teste lirno_servidor_teste lirno_apoio_teste)
