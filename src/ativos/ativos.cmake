# The embedded asset table: its run-time lookup, and the table itself, generated at build
# time from the frontend folder (ui/ with the fonts and their licences from the npm packages).
lirno_modulo(lirno_ativos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tabela.cpp
  DEPS PkgConfig::BROTLI)

set(LIRNO_UI_FONTE ${PROJECT_SOURCE_DIR}/ui)
set(LIRNO_UI_MONTADA ${PROJECT_BINARY_DIR}/ui)
set(LIRNO_NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)

# The font files come unchanged from the @fontsource packages (npm ci, run by scripts/setup).
set(LIRNO_FONTES
  dm-sans:dm-sans-latin-400-normal.woff2
  dm-sans:dm-sans-latin-500-normal.woff2
  dm-sans:dm-sans-latin-700-normal.woff2
  ibm-plex-mono:ibm-plex-mono-latin-400-normal.woff2
  ibm-plex-mono:ibm-plex-mono-latin-500-normal.woff2
  ibm-plex-sans:ibm-plex-sans-latin-400-normal.woff2
  ibm-plex-sans:ibm-plex-sans-latin-500-normal.woff2
  ibm-plex-sans:ibm-plex-sans-latin-600-normal.woff2
  ibm-plex-sans:ibm-plex-sans-latin-700-normal.woff2
  outfit:outfit-latin-600-normal.woff2)
set(_origens_fontes)
foreach(_f ${LIRNO_FONTES})
  string(REPLACE ":" ";" _par ${_f})
  list(GET _par 0 _pacote)
  list(GET _par 1 _arquivo)
  set(_origem ${LIRNO_NODE_MODULES}/@fontsource/${_pacote}/files/${_arquivo})
  if(NOT EXISTS ${_origem})
    message(FATAL_ERROR "${_origem} is missing: run `npm ci` in ${PROJECT_SOURCE_DIR} "
      "(scripts/setup does)")
  endif()
  list(APPEND _origens_fontes ${_origem})
endforeach()
foreach(_pacote dm-sans ibm-plex-mono ibm-plex-sans outfit)
  list(APPEND _origens_fontes ${LIRNO_NODE_MODULES}/@fontsource/${_pacote}/LICENSE)
endforeach()

string(REPLACE ";" "," _fontes_arg "${LIRNO_FONTES}")
file(GLOB_RECURSE _arquivos_ui CONFIGURE_DEPENDS ${LIRNO_UI_FONTE}/*)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/ui.carimbo
  COMMAND ${CMAKE_COMMAND} -DFONTE=${LIRNO_UI_FONTE} -DDESTINO=${LIRNO_UI_MONTADA}
    -DNODE_MODULES=${LIRNO_NODE_MODULES} -DFONTES=${_fontes_arg}
    -P ${PROJECT_SOURCE_DIR}/cmake/montar_ui.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/ui.carimbo
  DEPENDS ${_arquivos_ui} ${_origens_fontes} ${PROJECT_SOURCE_DIR}/cmake/montar_ui.cmake
  COMMENT "Assembling the frontend folder"
  VERBATIM)

add_custom_command(
  OUTPUT ${LIRNO_GERADO}/arquivos_ui.cpp
  COMMAND gerar_ativos ${LIRNO_UI_MONTADA} ${LIRNO_GERADO}/arquivos_ui.cpp
    /app.js /mini.js /vendor/lirno-ui/lirno-ui.js /instalador.js
  DEPENDS ${PROJECT_BINARY_DIR}/ui.carimbo gerar_ativos
  COMMENT "Building the embedded asset table"
  VERBATIM)

lirno_modulo(lirno_arquivos_ui
  SOURCES ${LIRNO_GERADO}/arquivos_ui.cpp
  DEPS lirno_ativos)
