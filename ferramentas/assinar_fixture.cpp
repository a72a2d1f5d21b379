// Writes test keys and minisign signatures for fixtures, reproducibly from a seed.
//   assinar_fixture chave SEMENTE                      prints the public key text
//   assinar_fixture publica SEMENTE ARQUIVO.pub        writes a minisign public key file
//   assinar_fixture assinar SEMENTE ARQUIVO COMENTARIO [--legado] [--saida ARQUIVO.minisig]
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/apoio/assinatura_teste.hpp"

namespace {

// Prints the usage text to stderr and returns 2, so a malformed command line exits with a
// different code from the 1 used for files that cannot be read or written.
int uso() {
  std::cerr << "uso: assinar_fixture chave SEMENTE\n"
               "     assinar_fixture publica SEMENTE ARQUIVO.pub\n"
               "     assinar_fixture assinar SEMENTE ARQUIVO COMENTARIO [--legado] "
               "[--saida ARQUIVO.minisig]\n";
  return 2;
}

// Accepts only a whole decimal number from 0 to 255: "7x" fails because parsing stops at 'x',
// "256" fails the range check, and an empty text fails. On failure the seed is left as it was.
bool ler_semente(std::string_view texto, std::uint8_t& semente) {
  unsigned valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (erro != std::errc() || fim != texto.data() + texto.size() || valor > 255) return false;
  semente = static_cast<std::uint8_t>(valor);
  return true;
}

bool gravar(const std::string& caminho, const std::string& conteudo) {
  // Truncates any existing file, so output is never appended.
  std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
  saida << conteudo;
  saida.close();
  // The stream is checked after close, so a failure while flushing on close is reported too.
  if (!saida) std::cerr << "não foi possível gravar " << caminho << "\n";
  return static_cast<bool>(saida);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::uint8_t semente = 0;
  // The seed is always the second argument, so every mode needs at least two and the seed is
  // checked before the mode is chosen.
  if (args.size() < 2 || !ler_semente(args[1], semente)) return uso();
  const auto chave = lirno::teste::chave_de_teste(semente);

  if (args[0] == "chave" && args.size() == 2) {
    std::cout << chave.publica_base64 << "\n";
    return 0;
  }
  if (args[0] == "publica" && args.size() == 3) {
    return gravar(std::string(args[2]), chave.arquivo_publico()) ? 0 : 1;
  }
  if (args[0] == "assinar" && args.size() >= 4) {
    bool legado = false;
    // Default output is the input path plus ".minisig", for example "catalogo.json" gives
    // "catalogo.json.minisig".
    std::string destino = std::string(args[2]) + ".minisig";
    // Options start after the comment at index 4. An unknown option, or "--saida" with no value
    // after it, gives the usage text; a repeated "--saida" keeps the last one.
    for (std::size_t i = 4; i < args.size(); ++i) {
      if (args[i] == "--legado") {
        legado = true;
      } else if (args[i] == "--saida" && i + 1 < args.size()) {
        destino = std::string(args[++i]);
      } else {
        return uso();
      }
    }
    // Read in binary mode so the signed bytes are exactly the file's bytes.
    std::ifstream entrada(std::string(args[2]), std::ios::binary);
    if (!entrada) {
      std::cerr << "não foi possível ler " << args[2] << "\n";
      return 1;
    }
    const std::string dados((std::istreambuf_iterator<char>(entrada)),
                            std::istreambuf_iterator<char>());
    return gravar(destino, lirno::teste::assinar(chave, dados, args[3], legado)) ? 0 : 1;
  }
  // A known mode with the wrong number of arguments also ends here.
  return uso();
}
