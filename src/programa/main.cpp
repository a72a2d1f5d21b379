// The launcher's entry point: the start-up with the maker's built-in texts.
#include "nucleo/base/configuracao.hpp"
#include "src/aplicativo/lancamento.hpp"
#include "src/programa/principal.hpp"

int main(int argc, char** argv) {
  return lirno::programa::principal(argc, argv, lirno::textos_embutidos(),
                                    lirno::aplicativo::executar_launcher);
}
