# The loopback TLS test server.
find_package(Threads REQUIRED)
lirno_modulo(lirno_servidor_teste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/servidor_tls.cpp
  DEPS OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
