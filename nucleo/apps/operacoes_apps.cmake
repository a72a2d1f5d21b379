# Opening an installed app (with the return to its previous version), its installer page,
# links and folder; uninstalling one app and removing them all.
target_sources(lirno_apps PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abrir_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desinstalacao.cpp)
