# The optional Authenticode signer check of a new launcher, over the platform's query; the
# swap builds its signature step from it.
lirno_modulo(lirno_authenticode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/authenticode.cpp
  DEPS lirno_base lirno_plataforma_instalacao lirno_plataforma)
target_link_libraries(lirno_autoatualizacao PUBLIC lirno_authenticode)
