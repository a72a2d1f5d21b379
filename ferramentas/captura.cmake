# ln-captura: a screenshot of the X display, to look at the windows under Xvfb.
add_executable(ln-captura ${CMAKE_CURRENT_LIST_DIR}/ln_captura.cpp)
target_link_libraries(ln-captura PRIVATE lirno_opcoes PkgConfig::GTK3)
