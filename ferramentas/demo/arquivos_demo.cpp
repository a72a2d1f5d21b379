#include "ferramentas/demo/arquivos_demo.hpp"

#include <stdexcept>

#include "tests/apoio/temporario.hpp"

namespace lirno::demo {

std::vector<teste::ArquivoDoPacote> arquivos_do_app(const std::string& id, const std::string& nome,
                                                    const std::string& versao) {
  // Read once: the host packages the same program for every app and version it publishes.
  static const std::string programa = [] {
    std::string bytes = teste::ler(LIRNO_APP_DEMO);
    if (bytes.empty()) throw std::runtime_error(std::string("sem o programa ") + LIRNO_APP_DEMO);
    return bytes;
  }();
  return {{id + ".exe", programa},
          {kArquivoIdentidade, id + "\n" + nome + "\n" + versao + "\n"},
          {"leia-me.txt", nome + " " + versao + ": aplicativo de demonstração.\n"}};
}

}  // namespace lirno::demo
