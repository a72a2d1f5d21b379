# Reading shell links back with liblnk's lnkinfo.
lirno_modulo(lirno_lnkinfo_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lnkinfo.cpp)
