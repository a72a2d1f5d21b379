// The strict readers of the command line and of deep links.
#include "src/linha_de_comando/argumentos.hpp"

#include <algorithm>
#include <utility>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/catalogo/url.hpp"
#include "nucleo/catalogo/url_codificacao.hpp"
#include "nucleo/launcher/confirmacao.hpp"

namespace lirno::linha_de_comando {

namespace {

using Par = std::pair<std::string, std::string>;

// application/x-www-form-urlencoded: "&" separates pairs, empty pieces are skipped, the
// first "=" separates name from value, "+" is a space, then percent escapes are decoded.
std::vector<Par> pares_do_formulario(std::string_view consulta) {
  // Plus signs become spaces before percent decoding runs. A bare "+" therefore becomes a space,
  // while an escaped "%2B" ends up as a literal plus.
  auto decodificar = [](std::string_view s) {
    std::string com_espacos(s);
    std::replace(com_espacos.begin(), com_espacos.end(), '+', ' ');
    return catalogo::decodificar_porcento(com_espacos);
  };
  std::vector<Par> pares;
  while (!consulta.empty()) {
    const auto e = consulta.find('&');
    const std::string_view peca = consulta.substr(0, e);
    // When no "&" remains, the rest of the text is the last piece, and the loop ends after it.
    consulta = e == std::string_view::npos ? std::string_view() : consulta.substr(e + 1);
    if (peca.empty()) continue;
    const auto igual = peca.find('=');
    // A piece without "=" is a name with an empty value: "app" gives the pair ("app", "").
    if (igual == std::string_view::npos)
      pares.emplace_back(decodificar(peca), std::string());
    else
      pares.emplace_back(decodificar(peca.substr(0, igual)), decodificar(peca.substr(igual + 1)));
  }
  return pares;
}

// Empty text passes this check, so callers that need a value test emptiness themselves.
bool so_digitos(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The argument after the first occurrence of `flag`, when there is one.
Argumentos::const_iterator primeira(const Argumentos& argumentos, std::string_view flag) {
  // Returns the position of the flag itself, or end(); callers step past it to reach the value.
  return std::find(argumentos.begin(), argumentos.end(), flag);
}

}  // namespace

std::string_view texto_da_acao(Acao acao) { return acao == Acao::Abrir ? "abrir" : "atualizar"; }

std::optional<Acao> ler_acao(std::string_view texto) {
  if (texto == "abrir") return Acao::Abrir;
  if (texto == "atualizar") return Acao::Atualizar;
  return std::nullopt;
}

// Keeps the candidate only when the caller has already checked its id.
std::optional<Entrada> entrada_se_valida(bool id_conferido, Entrada candidata) {
  if (!id_conferido) return std::nullopt;
  return candidata;
}

std::optional<Entrada> ler_link(std::string_view texto) {
  // The length is capped before any parsing takes place.
  if (texto.size() > kTetoDoLink) return std::nullopt;
  auto url = catalogo::analisar_url(texto);
  if (!url.ok()) return std::nullopt;
  if (url->esquema != kEsquema) return std::nullopt;
  // Any user, password, port or fragment rejects the link. The path may only be empty or "/", and
  // the host must then name the action.
  if (!url->usuario.empty() || !url->senha.empty() || url->porta || url->fragmento)
    return std::nullopt;
  if (const std::string caminho = url->caminho(); !caminho.empty() && caminho != "/")
    return std::nullopt;
  if (!url->tem_host()) return std::nullopt;
  const auto acao = ler_acao(url->host);
  if (!acao) return std::nullopt;
  if (!url->consulta) return std::nullopt;
  const std::vector<Par> pares = pares_do_formulario(*url->consulta);
  // The query must hold exactly one pair, and it must be named "app". For example, "app=x&y=1"
  // gives two pairs, and "app=x&app=y" does too, so both are rejected.
  if (pares.size() != 1 || pares.front().first != "app") return std::nullopt;
  const std::string& id = pares.front().second;
  return entrada_se_valida(catalogo::id_valido(id), Entrada{*acao, id, std::nullopt});
}

std::optional<Entrada> extrair_entrada(const Argumentos& lista_completa) {
  // The first element is never examined. Each later element is tried first as a link and then as a
  // "--" action flag, and the first match ends the search.
  for (std::size_t i = 1; i < lista_completa.size(); ++i) {
    const std::string& elemento = lista_completa[i];
    if (auto link = ler_link(elemento)) return link;
    if (!elemento.starts_with("--")) continue;
    const auto acao = ler_acao(std::string_view(elemento).substr(2));
    if (!acao) continue;
    // A flag without a usable id ends the search: later elements are not looked at.
    if (i + 1 >= lista_completa.size()) return std::nullopt;
    const std::string& id = lista_completa[i + 1];
    return entrada_se_valida(catalogo::id_valido(id), Entrada{*acao, id, std::nullopt});
  }
  return std::nullopt;
}

std::optional<std::string> ler_atualizar_app(const Argumentos& a) {
  // Two shapes are accepted: the command with an id, or the command with an id, kEsperarPid and a
  // number. The number must be nonempty digits no longer than kTetoDoPid; it is checked here but
  // not returned.
  if (a.size() != 2 && a.size() != 4) return std::nullopt;
  if (a[0] != kAtualizarApp) return std::nullopt;
  if (a.size() == 4) {
    if (a[2] != kEsperarPid) return std::nullopt;
    if (a[3].empty() || a[3].size() > kTetoDoPid || !so_digitos(a[3])) return std::nullopt;
  }
  if (!catalogo::id_valido(a[1])) return std::nullopt;
  return a[1];
}

std::optional<PedidoDesinstalarApp> ler_desinstalar_app(const Argumentos& a) {
  // A third element is allowed only if it is kSilencioso, and its presence is what makes the
  // request silent.
  if (a.size() != 2 && a.size() != 3) return std::nullopt;
  if (a[0] != kDesinstalarApp) return std::nullopt;
  const bool silencioso = a.size() == 3;
  if (silencioso && a[2] != kSilencioso) return std::nullopt;
  if (!catalogo::id_valido(a[1])) return std::nullopt;
  return PedidoDesinstalarApp{a[1], silencioso};
}

bool tem_argumento(const Argumentos& argumentos, std::string_view texto) {
  return primeira(argumentos, texto) != argumentos.end();
}

std::optional<std::string> ler_tela(const Argumentos& argumentos) {
  auto it = primeira(argumentos, kTela);
  // The name is the element right after the first kTela; a kTela in the last position yields
  // nothing.
  if (it == argumentos.end() || ++it == argumentos.end()) return std::nullopt;
  const std::string& nome = *it;
  if (nome.size() > kTetoDaTela) return std::nullopt;
  // Only lowercase ASCII letters and hyphens are allowed. An empty name passes this check.
  if (!std::all_of(nome.begin(), nome.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }))
    return std::nullopt;
  return nome;
}

std::optional<PosAtualizacao> ler_pos_atualizacao(const Argumentos& argumentos) {
  auto it = primeira(argumentos, kPosAtualizacao);
  if (it == argumentos.end()) return std::nullopt;
  // The flag must be followed by at least two elements, read as version then token, and both are
  // validated.
  if (argumentos.end() - it < 3) return std::nullopt;
  const std::string& versao = *(it + 1);
  const std::string& token = *(it + 2);
  if (!ler_versao(versao) || !launcher::token_valido(token)) return std::nullopt;
  return PosAtualizacao{versao, token};
}

std::optional<std::filesystem::path> ler_pedido_de_versao(const Argumentos& argumentos) {
  // Only the exact two-element form is read, and the path is returned as given.
  if (argumentos.size() != 2 || argumentos[0] != kVersao) return std::nullopt;
  return std::filesystem::path(argumentos[1]);
}

bool pede_remover_programas(const Argumentos& argumentos) {
  // Only a command line made of this single element counts.
  return argumentos.size() == 1 && argumentos[0] == kRemoverProgramas;
}

}  // namespace lirno::linha_de_comando
