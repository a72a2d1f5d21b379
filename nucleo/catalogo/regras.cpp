// Name, path and id rules, and the package record's checks.
#include "nucleo/catalogo/regras.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace lirno::catalogo {

namespace {

// Exactly 64 lower-case hex digits: a digest written in upper case is refused, not folded.
bool sha256_bem_formado(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

bool componente_seguro(std::string_view nome) {
  // This check does not look at "/", "\" or ":"; caminho_relativo_seguro refuses the last two
  // before splitting on the first.
  if (nome.empty() || nome == "." || nome == "..") return false;
  if (nome.back() == ' ' || nome.back() == '.') return false;
  for (char c : nome) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return false;
  }
  // Short names such as "PROGRA~1" could alias another file.
  if (const auto til = nome.find('~'); til != std::string_view::npos && til + 1 < nome.size()) {
    const char depois = nome[til + 1];
    if (depois >= '0' && depois <= '9') return false;
  }
  // Only the text before the first dot is compared, lower-cased in ASCII: "CON", "con.txt" and
  // "Com1.tar.gz" are refused, while "console" is not.
  std::string base(nome.substr(0, nome.find('.')));
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::find(NOMES_DE_DISPOSITIVO.begin(), NOMES_DE_DISPOSITIVO.end(), base) ==
         NOMES_DE_DISPOSITIVO.end();
}

// An empty piece, as in "a//b" or "a/", fails componente_seguro, so doubled and trailing slashes
// are refused.
bool componentes_seguros(std::string_view caminho) {
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t barra = caminho.find('/', inicio);
    // For the last piece barra is npos; npos minus inicio still exceeds what is left, and substr
    // clamps it to the rest of the text.
    if (!componente_seguro(caminho.substr(inicio, barra - inicio))) return false;
    if (barra == std::string_view::npos) return true;
    inicio = barra + 1;
  }
}

bool caminho_relativo_seguro(std::string_view caminho) {
  if (caminho.empty() || caminho.front() == '/') return false;
  // The explicit length 3 keeps the NUL byte in the set; built from the literal alone, the view
  // would end before it.
  if (caminho.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  return componentes_seguros(caminho);
}

bool id_valido(std::string_view id) {
  // Length in bytes is checked first, so "a" and a 33-byte id fail before any character is looked
  // at; "1ab" fails on its first byte.
  if (id.size() < 2 || id.size() > 32) return false;
  if (id.front() < 'a' || id.front() > 'z') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

Resultado<void> validar_pacote(const Pacote& pacote, const std::vector<std::string>& hosts,
                               std::uint64_t teto_download, std::uint64_t teto_descompactado) {
  // The address comes first, so a package with both a refused host and a bad digest reports
  // UrlRecusada.
  if (auto r = validar_url(pacote.url, hosts); !r.ok()) return r;
  if (pacote.executavel && !caminho_relativo_seguro(*pacote.executavel))
    return catalogo_invalido("executável do pacote com caminho inseguro");
  if (!sha256_bem_formado(pacote.sha256) || !sha256_bem_formado(pacote.sha256_executavel))
    return catalogo_invalido("sha256 malformado");
  // Each size must lie from 1 to its ceiling inclusive; a zero size is refused even when the
  // ceiling is zero.
  if (pacote.tamanho < 1 || pacote.tamanho > teto_download || pacote.tamanho_descompactado < 1 ||
      pacote.tamanho_descompactado > teto_descompactado)
    return catalogo_invalido("tamanho fora do teto");
  return {};
}

}  // namespace lirno::catalogo
