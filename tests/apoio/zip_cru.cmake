lirno_modulo(lirno_zip_cru_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_cru.cpp
  DEPS ZLIB::ZLIB)
