#include "ferramentas/demo/arquivos_demo.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lirno::demo {

std::vector<teste::ArquivoDoPacote> arquivos_do_app(const std::string& id, const std::string& nome,
                                                    const std::string& versao) {
  std::ifstream f(LIRNO_APP_DEMO, std::ios::binary);
  std::stringstream programa;
  programa << f.rdbuf();
  if (!f || programa.str().empty())
    throw std::runtime_error(std::string("sem o programa ") + LIRNO_APP_DEMO);
  return {{id + ".exe", programa.str()},
          {kArquivoIdentidade, id + "\n" + nome + "\n" + versao + "\n"},
          {"leia-me.txt", nome + " " + versao + ": aplicativo de demonstração.\n"}};
}

}  // namespace lirno::demo
