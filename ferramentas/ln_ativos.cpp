// ln-ativos: looks into the embedded asset table, for tests and reviewers.
//   ln-ativos listar        every key, in table order
//   ln-ativos ler KEY       the decompressed file on standard output
//   ln-ativos hashes PAGE   the script hashes that the page's policy carries, one a line
// A write to standard output that fails (a full disk, a closed pipe) is an error: exit 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "src/ativos/tabela.hpp"

namespace {

// Flushes standard output and answers the exit code: 1, with the reason on standard error,
// when anything written to it was lost. The caller clears errno before it writes, so that
// the reason is the failed write's.
int terminar_saida() {
  std::cout.flush();
  const bool falhou = !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!falhou) return 0;
  const int erro = errno;
  std::cerr << "ln-ativos: write error: " << (erro != 0 ? std::strerror(erro) : "output failed")
            << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using lirno::ativos::arquivos_ui;
  const std::string_view ordem = argc > 1 ? argv[1] : "";
  if (ordem == "listar" && argc == 2) {
    errno = 0;
    for (const auto& a : arquivos_ui().iterar()) std::cout << a.chave << "\n";
    return terminar_saida();
  }
  if (ordem == "ler" && argc == 3) {
    const auto bytes = arquivos_ui().obter(argv[2]);
    if (!bytes) {
      std::cerr << "ln-ativos: not found: " << argv[2] << "\n";
      return 1;
    }
    errno = 0;
    std::fwrite(bytes->data(), 1, bytes->size(), stdout);
    return terminar_saida();
  }
  if (ordem == "hashes" && argc == 3) {
    // The table answers the global hashes for any key; a reviewer asking for a key that is no
    // page has mistyped it.
    if (!arquivos_ui().tem_pagina(argv[2])) {
      std::cerr << "ln-ativos: not a page: " << argv[2] << "\n";
      return 1;
    }
    const auto hashes = arquivos_ui().hashes_de_scripts(argv[2]);
    errno = 0;
    for (const auto h : hashes) std::cout << h << "\n";
    return terminar_saida();
  }
  std::cerr << "usage: ln-ativos listar | ler KEY | hashes PAGE\n";
  return 2;
}
