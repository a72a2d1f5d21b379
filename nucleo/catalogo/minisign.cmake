# minisign signature verification: libsodium's Ed25519, OpenSSL's BLAKE2b.
lirno_modulo(lirno_minisign
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/minisign.cpp
  DEPS lirno_base PkgConfig::SODIUM OpenSSL::Crypto)
