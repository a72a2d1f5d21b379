// The application's built-in identity values, assembled into owned values at start.
#include "src/aplicacao/configuracao_app.hpp"

#include <charconv>
#include <cstdlib>

#include "nucleo/base/configuracao.hpp"

namespace lirno::aplicacao {

namespace {

// Accepts only ASCII digits, with no sign and no leading zero except "0" itself. `from_chars`
// refuses a value above the uint64 range. So "0" gives true, while "01", "" and
// "18446744073709551616" give false. `n` may be left unset on failure.
bool numero_sem_zero(std::string_view s, std::uint64_t& n) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Checks dot-separated identifiers made of letters, digits and '-'. The loop runs one step past
// the end (i == size) so that the last identifier is closed like the others. "rc.1" passes, but
// "rc..1", ".rc" and "rc." fail on an empty identifier. Numeric identifiers are not checked here
// for leading zeros.
bool identificadores_validos(std::string_view s) {
  if (s.empty()) return false;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '.') {
      const char c = s[i];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
        return false;
      continue;
    }
    if (i == inicio) return false;  // an empty identifier
    inicio = i + 1;
  }
  return true;
}

}  // namespace

std::optional<VersaoSemantica> ler_versao_semantica(std::string_view texto) {
  VersaoSemantica v;
  if (const auto mais = texto.find('+'); mais != std::string_view::npos) {
    v.build = std::string(texto.substr(mais + 1));
    if (!identificadores_validos(v.build)) return std::nullopt;
    texto = texto.substr(0, mais);
  }
  if (const auto menos = texto.find('-'); menos != std::string_view::npos) {
    v.pre = std::string(texto.substr(menos + 1));
    if (!identificadores_validos(v.pre)) return std::nullopt;
    texto = texto.substr(0, menos);
  }
  const auto p1 = texto.find('.');
  if (p1 == std::string_view::npos) return std::nullopt;
  const auto p2 = texto.find('.', p1 + 1);
  if (p2 == std::string_view::npos) return std::nullopt;
  if (!numero_sem_zero(texto.substr(0, p1), v.maior) ||
      !numero_sem_zero(texto.substr(p1 + 1, p2 - p1 - 1), v.menor) ||
      !numero_sem_zero(texto.substr(p2 + 1), v.correcao))
    return std::nullopt;
  return v;
}

// The capability identifiers match those built in `capacidades()`. `plugins` ends up as
// {"deep-link":{"desktop":{"schemes":[scheme]}}}.
ConfiguracaoApp montar_configuracao_app() {
  ConfiguracaoApp c;
  c.nome_produto = std::string(kNomeProduto);
  c.versao = std::string(kVersaoApp);
  c.identificador = std::string(kIdentificador);
  c.politica = std::string(kPoliticaDeConteudo);
  c.capacidades = {"principal", "mini"};
  c.pasta_frontend = "../ui";
  c.icones_pacote = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                     "icons/icon.icns", "icons/icon.ico"};
  c.plugins = nlohmann::ordered_json::object();
  c.plugins["deep-link"]["desktop"]["schemes"] = {std::string(kEsquemaDeepLink)};
  return c;
}

// With the built-in "0.1.0" the parse succeeds. The abort is reached only if that constant becomes
// malformed.
InfoPacote montar_info_pacote() {
  auto versao = ler_versao_semantica(kVersaoApp);
  if (!versao) std::abort();
  return {std::string(kNomeProduto), *versao, "Lirno",
          "Launcher da Lirno: lista, instala, atualiza, abre e desinstala os apps",
          std::string(kNomePacote)};
}

}  // namespace lirno::aplicacao
