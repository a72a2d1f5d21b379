// The one place where the shell meets this build's command layer.
#include "src/aplicativo/lancamento.hpp"

#include "src/aplicativo/comandos_do_shell.hpp"

namespace lirno::aplicativo {

int executar_launcher(programa::Aplicacao app) {
  return executar_aplicacao(std::move(app), camada_de_comandos);
}

}  // namespace lirno::aplicativo
