# Fuzz target: the URL parser and the link rule.
lirno_fuzz(fuzz_url
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_url.cpp
  DEPS lirno_regras lirno_url)
