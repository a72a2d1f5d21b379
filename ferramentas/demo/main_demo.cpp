// The demo launcher: the launcher itself, built with the demo host's keys and certificate
// authority and sent to its loopback server.
#include "src/aplicativo/lancamento.hpp"
#include "src/programa/principal.hpp"
#include "textos_demo.hpp"

int main(int argc, char** argv) {
  lirno::TextosDeConstrucao textos = lirno::textos_embutidos();
  lirno::demo::aplicar(textos);
  return lirno::programa::principal(argc, argv, textos, lirno::aplicativo::executar_launcher);
}
