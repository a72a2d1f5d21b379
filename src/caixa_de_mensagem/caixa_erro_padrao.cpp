// The message box without a display: one line on standard error.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "src/caixa_de_mensagem/caixa_de_mensagem.hpp"

namespace lirno::caixa_de_mensagem {

void CaixaNoErroPadrao::informar(std::string_view titulo, std::string_view texto) {
  std::string linha;
  linha.reserve(titulo.size() + texto.size() + 3);
  linha.append(titulo).append(": ").append(texto);
  for (char& c : linha)
    if (c == '\n' || c == '\r') c = ' ';
  linha.push_back('\n');
  std::string_view resto = linha;
  while (!resto.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, resto.data(), resto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to report to
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace lirno::caixa_de_mensagem
