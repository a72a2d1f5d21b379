// The demo launcher: the launcher itself, built with the demo host's keys and certificate
// authority and sent to its loopback server.
#include "src/aplicativo/lancamento.hpp"
#include "src/programa/principal.hpp"
#include "textos_demo.hpp"

int main(int argc, char** argv) {
  lirno::TextosDeConstrucao textos = lirno::textos_embutidos();
  textos.chaves_raiz = lirno::demo::chaves_raiz;
  textos.url_catalogo = lirno::demo::url_catalogo;
  textos.hosts_download = lirno::demo::hosts_download;
  textos.dominios = lirno::demo::dominios;
  textos.chaves_launcher = lirno::demo::chaves_launcher;
  textos.conectar_a = lirno::demo::conectar_a;
  textos.raiz_extra = lirno::demo::raiz_extra;
  return lirno::programa::principal(argc, argv, textos, lirno::aplicativo::executar_launcher);
}
