// ln-ativos: looks into the embedded asset table, for tests and reviewers.
//   ln-ativos listar        every key, in table order
//   ln-ativos ler KEY       the decompressed file on standard output
//   ln-ativos hashes KEY    the script hashes that the page's policy carries, one a line
#include <cstdio>
#include <iostream>
#include <string_view>

#include "src/ativos/tabela.hpp"

int main(int argc, char** argv) {
  using lirno::ativos::arquivos_ui;
  const std::string_view ordem = argc > 1 ? argv[1] : "";
  if (ordem == "listar" && argc == 2) {
    for (const auto& a : arquivos_ui().iterar()) std::cout << a.chave << "\n";
    return 0;
  }
  if (ordem == "ler" && argc == 3) {
    const auto bytes = arquivos_ui().obter(argv[2]);
    if (!bytes) {
      std::cerr << "ln-ativos: not found: " << argv[2] << "\n";
      return 1;
    }
    std::fwrite(bytes->data(), 1, bytes->size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (ordem == "hashes" && argc == 3) {
    for (const auto h : arquivos_ui().hashes_de_scripts(argv[2])) std::cout << h << "\n";
    return 0;
  }
  std::cerr << "usage: ln-ativos listar | ler KEY | hashes KEY\n";
  return 2;
}
