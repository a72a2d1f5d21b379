// The address rule and the link rule.
#include <algorithm>
#include <string>
#include <string_view>

#include "nucleo/catalogo/regras.hpp"
#include "nucleo/catalogo/url.hpp"
#include "nucleo/catalogo/url_codificacao.hpp"

namespace lirno::catalogo {

namespace {

// Counted in scalar values, not bytes: 200 two-byte characters make 400 bytes and still pass.
constexpr std::size_t kMaximoDoLink = 200;
constexpr std::string_view kLinkInvalido = "link com caractere ou tamanho inválido";

Erro recusa(std::string_view texto) { return Erro(TipoErro::UrlRecusada, std::string(texto)); }

bool na_lista(std::string_view host, const std::vector<std::string>& hosts) {
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

// Counts the scalar values and finds any refused one; the text is valid UTF-8.
bool caracteres_do_link_aceitos(std::string_view link) {
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < link.size(); ++i) {
    const auto b = static_cast<unsigned char>(link[i]);
    // A byte that is not 10xxxxxx starts a scalar value, so each character is counted once, at its
    // lead byte.
    if ((b & 0xC0) != 0x80) ++caracteres;
    // Controls, the space, DEL and backslash end the scan at once; the count runs past 200 and is
    // compared only at the end.
    if (b <= 0x20 || b == '\\' || b == 0x7F) return false;
    // U+0080 to U+009F are C2 80 to C2 9F.
    if (b == 0xC2 && i + 1 < link.size()) {
      const auto b1 = static_cast<unsigned char>(link[i + 1]);
      if (b1 >= 0x80 && b1 <= 0x9F) return false;
    }
  }
  return caracteres <= kMaximoDoLink;
}

}  // namespace

Resultado<void> validar_url(std::string_view endereco, const std::vector<std::string>& hosts) {
  auto falha = [&](std::string_view palavras) {
    std::string texto(palavras);
    texto += ": ";
    texto += endereco;
    return recusa(texto);
  };
  constexpr std::string_view kPrefixo = "https://";
  if (endereco.substr(0, kPrefixo.size()) != kPrefixo) return falha("só https");
  const std::string_view resto = endereco.substr(kPrefixo.size());
  // The authority runs up to the first "/", "?" or "#", or to the end when none appears.
  const std::string_view autoridade = resto.substr(0, resto.find_first_of("/?#"));

  if (autoridade.find('@') != std::string_view::npos) return falha("userinfo");
  if (autoridade.find('[') != std::string_view::npos) return falha("IP literal");

  std::string_view host = autoridade;
  // Only the last ":" is taken as the port separator: "site.test:443" passes with host
  // "site.test", while "site.test:" and "site.test:8443" fail with "porta".
  if (const auto dois_pontos = autoridade.rfind(':'); dois_pontos != std::string_view::npos) {
    if (autoridade.substr(dois_pontos + 1) != "443") return falha("porta");
    host = autoridade.substr(0, dois_pontos);
  }

  if (host.empty() || host.back() == '.') return falha("host");
  for (char c : host)
    if (static_cast<unsigned char>(c) >= 0x80) return falha("host");
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) return falha("IP literal");
  for (char c : host)
    if (c >= 'A' && c <= 'Z') return falha("host fora da forma normal");
  // The match is exact, so a subdomain of a listed host is refused unless it is listed itself.
  if (!na_lista(host, hosts)) return falha("host fora da lista");
  return {};
}

Resultado<std::string> validar_link(std::string_view link, const std::vector<std::string>& hosts) {
  // Text that is not UTF-8 has no characters to count: it is refused like a bad one.
  if (!utf8_valido(link) || !caracteres_do_link_aceitos(link)) return recusa(kLinkInvalido);
  // The raw text must pass the address rule; the parse below then rechecks the parsed form, whose
  // port, userinfo and host come from the full URL rules.
  if (auto r = validar_url(link, hosts); !r.ok()) return std::move(r).erro();

  const auto url = analisar_url(link);
  if (!url.ok()) return recusa("link ilegível");
  if (url->esquema != "https" || !url->usuario.empty() || !url->senha.empty() ||
      (url->porta && *url->porta != 443))
    return recusa("link fora da forma permitida");
  if (url->tipo_host != TipoHost::Dominio || !na_lista(url->host, hosts))
    return recusa("link com host fora da lista");
  return url->href();
}

}  // namespace lirno::catalogo
