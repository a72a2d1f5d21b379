# minisign signature verification over libsodium.
lirno_modulo(lirno_minisign
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/minisign.cpp
  DEPS lirno_base PkgConfig::SODIUM)
