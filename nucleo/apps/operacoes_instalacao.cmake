# Installing an app with its required components, updating apps in turn, and repairing.
target_sources(lirno_apps PRIVATE ${CMAKE_CURRENT_LIST_DIR}/operacoes_instalacao.cpp)
