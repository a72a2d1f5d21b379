// The signer check's rules over the query's five lines.
//
// Why the lines are read by position: the EDITOR line carries the certificate's subject,
// text that whoever made the certificate chose. A subject holding a line break could
// otherwise put forged IMPRESSAO or CARIMBO lines ahead of the real ones. So the output
// must be exactly the five lines in their order, each key is read only from its own line,
// and anything else reads as no answer at all, which the first rule refuses.
#include "nucleo/autoatualizacao/authenticode.hpp"

#include <utf8proc.h>

#include <vector>

#include "nucleo/base/texto.hpp"

namespace lirno::autoatualizacao {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigitosDaImpressao = 40;

// Folds only A to Z, by the fixed ASCII distance of 32; every other byte, UTF-8 ones included,
// passes unchanged, so names that differ only in non-ASCII case never match.
char minuscula_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Lengths first, then byte by byte after folding: "CN=" matches "cn=", but "É" never matches "é".
bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula_ascii(a[i]) != minuscula_ascii(b[i])) return false;
  return true;
}

// Also true for the empty text; the caller checks the length on its own.
bool hexadecimal(std::string_view t) {
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// The bytes as UTF-8 text, each invalid byte replaced by U+FFFD.
std::string utf8_com_substituicao(std::string_view bytes) {
  // Reserved to the input size, which is the whole result when the bytes are already valid.
  std::string s;
  s.reserve(bytes.size());
  while (!bytes.empty()) {
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                    static_cast<utf8proc_ssize_t>(bytes.size()), &cp);
    // A bad or cut-off sequence consumes only its first byte, so decoding resumes at the next one:
    // "\xC3A" becomes U+FFFD followed by "A".
    if (n <= 0) {
      s += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
      continue;
    }
    // A valid sequence is copied as its own bytes, not re-encoded from `cp`.
    s.append(bytes.substr(0, static_cast<std::size_t>(n)));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return s;
}

// The five values in key order, or nothing when the output has another shape.
std::optional<std::vector<std::string_view>> valores_da_saida(std::string_view saida) {
  // Text after the last "\n" is still a line, while a final "\n" ends the loop without adding an
  // empty line.
  std::vector<std::string_view> linhas;
  while (!saida.empty()) {
    const std::size_t fim = saida.find('\n');
    linhas.push_back(aparar(saida.substr(0, fim)));
    if (fim == std::string_view::npos) break;
    saida.remove_prefix(fim + 1);
  }
  while (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  // A subject holding one line break gives six lines here, and the whole output is refused rather
  // than partly read.
  if (linhas.size() != std::size(kChavesDaSaida)) return std::nullopt;
  std::vector<std::string_view> valores;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const std::string_view chave = kChavesDaSaida[i];
    const std::string_view linha = linhas[i];
    // The key must be followed directly by "=", so "STATUSX=Valid" is refused; `substr` of length
    // 1 past the end yields empty text instead of throwing.
    if (!linha.starts_with(chave) || linha.substr(chave.size(), 1) != "=") return std::nullopt;
    const std::string_view valor = aparar(linha.substr(chave.size() + 1));
    if (valor.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    valores.push_back(valor);
  }
  return valores;
}

Erro recusa(std::string texto) { return Erro(TipoErro::AssinaturaRecusada, std::move(texto)); }

}  // namespace

// Each call parses and checks the whole output again. A key outside the list reads as empty, the
// same as an output of the wrong shape.
std::string campo_da_saida(std::string_view saida, std::string_view chave) {
  const auto valores = valores_da_saida(saida);
  if (!valores) return {};
  for (std::size_t i = 0; i < std::size(kChavesDaSaida); ++i)
    if (kChavesDaSaida[i] == chave) return std::string((*valores)[i]);
  return {};
}

std::optional<std::string> cn_do_nome(std::string_view nome) {
  // Starts with one empty part, so a name without commas is a single part.
  std::vector<std::string> partes(1);
  bool entre_aspas = false;
  for (char c : nome) {
    // Quotes only switch the state and are dropped; an unclosed quote keeps every later comma
    // inside the current part.
    if (c == '"') {
      entre_aspas = !entre_aspas;
    } else if (c == ',' && !entre_aspas) {
      partes.emplace_back();
    } else {
      partes.back() += c;
    }
  }
  for (const std::string& parte : partes) {
    const std::string_view p = aparar(parte);
    // The first part carrying a CN wins: "O=X, CN=Foo, CN=Bar" gives "Foo".
    if (p.size() >= 3 && iguais_sem_caixa_ascii(p.substr(0, 3), "CN="))
      return std::string(aparar(p.substr(3)));
  }
  return std::nullopt;
}

bool assinante_confere(std::string_view editor_lido, std::string_view emissor_lido,
                       std::string_view impressao_lida, std::string_view editor,
                       std::string_view emissor) {
  bool editor_confere;
  // The prefix is compared with its exact case, so "Thumbprint=…" is handled as a common name.
  if (editor.size() >= kPrefixoImpressao.size() && editor.starts_with(kPrefixoImpressao)) {
    const std::string_view esperada = aparar(editor.substr(kPrefixoImpressao.size()));
    const std::string_view lida = aparar(impressao_lida);
    // Only the expected value is checked for hex digits; the read one needs the length and a
    // case-blind match, which then implies the same digits.
    editor_confere = esperada.size() == kDigitosDaImpressao && hexadecimal(esperada) &&
                     lida.size() == kDigitosDaImpressao && iguais_sem_caixa_ascii(esperada, lida);
  } else {
    const auto cn = cn_do_nome(editor_lido);
    editor_confere = cn && iguais_sem_caixa_ascii(*cn, aparar(editor));
  }
  // An empty issuer skips the issuer rule; conferir_authenticode lets that through only with a
  // thumbprint editor.
  if (aparar(emissor).empty()) return editor_confere;
  const auto cn_emissor = cn_do_nome(emissor_lido);
  return editor_confere && cn_emissor && iguais_sem_caixa_ascii(*cn_emissor, aparar(emissor));
}

Resultado<void> conferir_authenticode(const fs::path& alvo, std::string_view editor,
                                      std::string_view emissor,
                                      const ConsultaDeAssinatura& consulta) {
  // The configuration is checked before the query, so a bad configuration fails without starting
  // anything.
  if (aparar(editor).empty()) return Erro(TipoErro::Sistema, std::string(kTextoEditorVazio));
  if (!editor.starts_with(kPrefixoImpressao) && aparar(emissor).empty())
    return Erro(TipoErro::Sistema, std::string(kTextoConfiguracaoInsuficiente));

  auto resposta = consulta(alvo);
  if (!resposta.ok()) return erro_de_io(resposta.erro());
  // A successful response holding no value is the query's time-out.
  if (!resposta->has_value()) return Erro(TipoErro::Sistema, std::string(kTextoDemorou));
  // The read values end up in refusal texts, so the output is made valid UTF-8 first.
  const std::string saida = utf8_com_substituicao(**resposta);

  const std::string status = campo_da_saida(saida, "STATUS");
  // On an output of the wrong shape, `status` is empty and the text shows "()".
  if (status != "Valid")
    return recusa("o launcher novo não tem assinatura de código válida (" + status + ")");
  if (campo_da_saida(saida, "CARIMBO") != "True") return recusa(std::string(kTextoSemCarimbo));
  const std::string editor_lido = campo_da_saida(saida, "EDITOR");
  const std::string emissor_lido = campo_da_saida(saida, "EMISSOR");
  if (assinante_confere(editor_lido, emissor_lido, campo_da_saida(saida, "IMPRESSAO"), editor,
                        emissor))
    return {};
  return recusa("o launcher novo foi assinado por outro certificado (assunto «" + editor_lido +
                "», emissor «" + emissor_lido + "»)");
}

std::function<Resultado<void>(const fs::path&)> conferir_assinatura(
    std::optional<AssinanteEsperado> esperado, ConsultaDeAssinatura consulta) {
  // With no expected signer, every path is accepted at once and `consulta` is never called.
  if (!esperado) return [](const fs::path&) -> Resultado<void> { return {}; };
  // The signer and the query are moved into the closure, so the returned check owns them after
  // this call returns.
  return [esperado = std::move(*esperado), consulta = std::move(consulta)](const fs::path& copia) {
    return conferir_authenticode(copia, esperado.editor, esperado.emissor, consulta);
  };
}

}  // namespace lirno::autoatualizacao
