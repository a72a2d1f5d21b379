// The program built with the test configuration (test root key, test hosts), so that its
// start-up assembles the real service: what the end-to-end tests run where a configured
// launcher is needed. It is never installed and has no switch of its own.
#include <string>
#include <vector>

#include "src/aplicativo/lancamento.hpp"
#include "src/programa/principal.hpp"
#include "tests/apoio/catalogo_teste.hpp"

namespace {

std::string juntar(const std::vector<std::string>& lista) {
  std::string texto;
  for (const std::string& s : lista) texto += (texto.empty() ? "" : ",") + s;
  return texto;
}

}  // namespace

int main(int argc, char** argv) {
  const lirno::Configuracao c = lirno::teste::configuracao_de_teste();
  std::string origens;
  for (const auto& [nome, origem] : c.origens_nm)
    origens += (origens.empty() ? "" : ",") + nome + "=" + origem;
  const std::string chaves = juntar(c.chaves_raiz), hosts = juntar(c.hosts_download),
                    dominios = juntar(c.dominios), chaves_launcher = juntar(c.chaves_launcher),
                    emitido = std::to_string(c.emitido_minimo);
  const lirno::TextosDeConstrucao textos{chaves,  c.url_catalogo,  hosts,  dominios,
                                         origens, chaves_launcher, emitido};
  return lirno::programa::principal(argc, argv, textos, lirno::aplicativo::executar_launcher);
}
