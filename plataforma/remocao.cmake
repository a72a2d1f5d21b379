# Removal of folder trees through descriptors, and the process id with its existence test.
target_sources(lirno_plataforma PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/remocao_de_pasta_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processo_atual_linux.cpp)
