// Fuzzes the URL parser and the link rule: no crash, and the serialization of a
// parsed URL, with or without its query and fragment, reads back to the same URL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/regras.hpp"
#include "nucleo/catalogo/url.hpp"

namespace {

using lirno::catalogo::analisar_url;

[[noreturn]] void falhar(const char* regra, std::string_view entrada, std::string_view visto) {
  std::fprintf(stderr, "%s\n  entrada: %.*s\n  visto: %.*s\n", regra,
               static_cast<int>(entrada.size()), entrada.data(), static_cast<int>(visto.size()),
               visto.data());
  std::abort();
}

void conferir_url(std::string_view entrada) {
  const auto url = analisar_url(entrada);
  if (!url.ok()) return;
  const std::string href = url->href();
  const auto de_novo = analisar_url(href);
  if (!de_novo.ok()) falhar("a serialização não lê de volta", entrada, href);
  if (de_novo->href() != href)
    falhar("a serialização muda ao ler de novo", entrada, de_novo->href());
  if (!(*de_novo == *url)) falhar("os componentes mudam ao ler de novo", entrada, href);
  // Without its query and fragment the URL still reads back the same (an opaque path's
  // last space before them is encoded for this).
  lirno::catalogo::Url sem = *url;
  sem.consulta.reset();
  sem.fragmento.reset();
  const auto sem_de_novo = analisar_url(sem.href());
  if (!sem_de_novo.ok() || !(*sem_de_novo == sem))
    falhar("sem consulta nem fragmento, não lê de volta igual", entrada, sem.href());
}

void conferir_link(std::string_view entrada) {
  static const std::vector<std::string> hosts{"a.com", "lirno.com.br", "0x7f.1", "a%2eb"};
  const auto link = lirno::catalogo::validar_link(entrada, hosts);
  if (!link.ok()) return;
  if (!lirno::catalogo::validar_url(entrada, hosts).ok())
    falhar("link sem a regra do endereço", entrada, *link);
  const auto url = analisar_url(*link);
  if (!url.ok() || url->esquema != "https" || url->porta || !url->usuario.empty())
    falhar("forma normal fora da forma permitida", entrada, *link);
  // The normal form is ASCII; when it still fits the length limit it is its own normal form.
  if (link->size() <= 200) {
    const auto outra_vez = lirno::catalogo::validar_link(*link, hosts);
    if (!outra_vez.ok()) falhar("forma normal recusada", entrada, outra_vez.erro().texto);
    if (*outra_vez != *link) falhar("forma normal instável", entrada, *outra_vez);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
  conferir_url(entrada);
  conferir_link(entrada);
  (void)lirno::catalogo::analisar_host(entrada, true);
  (void)lirno::catalogo::analisar_host(entrada, false);
  return 0;
}
