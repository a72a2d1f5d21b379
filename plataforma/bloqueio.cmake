# The file locks are part of lirno_plataforma itself (the emulated registry locks its
# hives with them); this name stays for the modules that ask for them.
add_library(lirno_plataforma_bloqueio INTERFACE)
target_link_libraries(lirno_plataforma_bloqueio INTERFACE lirno_plataforma)
