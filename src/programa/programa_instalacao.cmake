# The program's silent install and uninstall run the launcher's own flows.
target_link_libraries(lirno_programa PUBLIC lirno_instalacao)
