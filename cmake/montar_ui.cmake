# Build step (cmake -P): lays out the frontend folder as the asset table and the page tests
# see it: ui/ as committed, the font files, and the fonts' licence texts headed by their
# notice lines. The folder is made afresh, so a file removed from ui/ leaves it too.
file(REMOVE_RECURSE ${DESTINO})
file(COPY ${FONTE}/ DESTINATION ${DESTINO})
file(MAKE_DIRECTORY ${DESTINO}/fontes)
string(REPLACE "," ";" FONTES "${FONTES}")
foreach(_f ${FONTES})
  string(REPLACE ":" ";" _par ${_f})
  list(GET _par 0 _pacote)
  list(GET _par 1 _arquivo)
  file(COPY ${NODE_MODULES}/@fontsource/${_pacote}/files/${_arquivo} DESTINATION ${DESTINO}/fontes)
endforeach()

# Each package's LICENSE is its notice line, a blank line and the SIL Open Font License 1.1.
function(ler_licenca pacote aviso corpo)
  file(READ ${NODE_MODULES}/@fontsource/${pacote}/LICENSE _t)
  string(FIND "${_t}" "\n" _n)
  string(SUBSTRING "${_t}" 0 ${_n} _aviso)
  string(SUBSTRING "${_t}" ${_n} -1 _corpo)
  set(${aviso} "${_aviso}" PARENT_SCOPE)
  set(${corpo} "${_corpo}" PARENT_SCOPE)
endfunction()

ler_licenca(dm-sans _aviso _corpo)
file(WRITE ${DESTINO}/fontes/LICENCA-DM-Sans.txt "${_aviso}${_corpo}")
ler_licenca(outfit _aviso _corpo)
file(WRITE ${DESTINO}/fontes/LICENCA-Outfit.txt "${_aviso}${_corpo}")
# IBM Plex Sans and Mono share one licence text, headed by both notice lines.
ler_licenca(ibm-plex-sans _aviso_sans _corpo)
ler_licenca(ibm-plex-mono _aviso_mono _corpo_mono)
file(WRITE ${DESTINO}/fontes/LICENCA-IBM-Plex.txt "${_aviso_sans}\n${_aviso_mono}${_corpo}")
