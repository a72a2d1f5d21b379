# An installed app's Windows integration: its Uninstall entry, Start-menu shortcut, file
# associations and file-type list.
set(LIRNO_PAGINA_DO_FABRICANTE "https://www.lirno.com.br/"
  CACHE STRING "The maker's home page (https), shown in the apps' Uninstall entries")
if(NOT LIRNO_PAGINA_DO_FABRICANTE MATCHES "^https://[^ \"]+$")
  message(FATAL_ERROR "LIRNO_PAGINA_DO_FABRICANTE must be an https address")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/fabricante.hpp.in ${LIRNO_GERADO}/lirno/fabricante.hpp
  @ONLY)

lirno_modulo(lirno_integracoes
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/associacoes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/atalhos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entrada_desinstalar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nome_no_registro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rotinas_registro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tipos_de_arquivo.cpp
  DEPS lirno_operacao lirno_regras lirno_json lirno_base lirno_plataforma_integracao
    lirno_plataforma)
