# The tray's update check and the mini window's update-then-open.
target_sources(lirno_servico PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bandeja.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mini.cpp)
