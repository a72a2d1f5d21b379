# Installing, updating and removing one app version, the package's preparation, and the
# migrations of older installations.
target_sources(lirno_apps PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instalacao_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/migracoes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pasta_do_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remover_instalado.cpp)
target_link_libraries(lirno_apps PUBLIC lirno_integracoes lirno_zip_seguro lirno_minisign lirno_rede
  lirno_plataforma_troca)
