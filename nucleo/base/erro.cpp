// The core error type: user codes, display texts and conversions.
#include "nucleo/base/erro.hpp"

#include <utf8proc.h>

#include <array>
#include <cstdio>
#include <ostream>

#include "plataforma/erro_so.hpp"

namespace lirno {

namespace {
// One row per TipoErro: the display name, the static user code, and whether the display text shows
// the Erro's texto.
struct Info {
  std::string_view nome;
  std::string_view codigo;
  bool texto;
};
// info indexes this array by the enum's numeric value, so the rows must stay in TipoErro's order;
// kQuantidadeDeErros sizes it.
constexpr std::array<Info, kQuantidadeDeErros> kInfo{{
    {"CatalogoInvalido", "lista-invalida", true},
    {"CatalogoAntigo", "lista-antiga", false},
    {"CatalogoNaoValido", "lista-nao-valida", true},
    {"RelogioAnomalo", "relogio", false},
    {"UrlRecusada", "endereco-recusado", true},
    {"Rede", "sem-internet", true},
    {"NaoEncontrado", "nao-encontrado", true},
    {"Servidor", "servidor", true},
    {"TamanhoExcedido", "tamanho", false},
    {"HashDiferente", "hash", false},
    {"AssinaturaRecusada", "assinatura", true},
    {"ZipRecusado", "pacote-recusado", true},
    {"ExecutavelAusente", "executavel-ausente", false},
    {"AppDesconhecido", "app-desconhecido", true},
    {"SemVersaoNova", "sem-versao-nova", false},
    {"EmUso", "em-uso", false},
    {"ConfirmacaoNecessaria", "confirmacao-necessaria", false},
    {"NaoAbre", "nao-abre", false},
    {"IntegridadeFalhou", "integridade", false},
    {"Desabilitado", "desabilitado", false},
    {"RegistroAlheio", "registro-alheio", true},
    {"GerenciadoPelaTi", "gerenciado-pela-ti", false},
    {"PoliticaBloqueia", "politica-bloqueia", false},
    {"LauncherAbaixoDoMinimo", "launcher-antigo", false},
    {"OrigemIndisponivel", "origem-indisponivel", false},
    {"NaoInstalaPeloLauncher", "nao-instala-pelo-launcher", false},
    {"NaoInstalado", "nao-instalado", false},
    {"Sistema", "sistema", true},
}};

const Info& info(TipoErro t) { return kInfo[static_cast<std::size_t>(t)]; }

// Non-printable: controls, formats (bidirectional marks among them), surrogates,
// private use, unassigned, line and paragraph separators, and every space but U+0020.
bool imprimivel(utf8proc_int32_t cp) {
  // Decides by general category, so letters, marks, digits, punctuation and symbols fall to the
  // default and print; U+FFFD, a symbol, prints too.
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return false;
    case UTF8PROC_CATEGORY_ZS: return cp == 0x20;
    default: return true;
  }
}
}  // namespace

bool tem_texto(TipoErro tipo) { return info(tipo).texto; }

std::string_view nome_do_erro(TipoErro tipo) { return info(tipo).nome; }

std::string_view codigo_do_erro(const Erro& erro) {
  // A Sistema error whose text holds any of these three OS error markers is reported as a file in
  // use; any other Sistema error stays "sistema".
  if (erro.tipo == TipoErro::Sistema) {
    for (std::string_view s : {"(os error 5)", "(os error 32)", "(os error 33)"})
      if (erro.texto.find(s) != std::string::npos) return "arquivo-em-uso";
    return "sistema";
  }
  return info(erro.tipo).codigo;
}

ErroComando expor_erro(Erro erro) {
  // Only ConfirmacaoNecessaria hands its ids on; the free text of every kind stays behind, so
  // callers see just the static code.
  ErroComando c{codigo_do_erro(erro), {}};
  if (erro.tipo == TipoErro::ConfirmacaoNecessaria) c.ids = std::move(erro.ids);
  return c;
}

Erro erro_de_io(const plataforma::ErroSo& erro) { return Erro(TipoErro::Sistema, erro.texto()); }

Erro catalogo_invalido(std::string_view texto) {
  return Erro(TipoErro::CatalogoInvalido, std::string(texto));
}

void escapar_para_exibicao(std::string_view texto, std::string& s) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(texto.data());
  auto resta = static_cast<utf8proc_ssize_t>(texto.size());
  while (resta > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, resta, &cp);
    const bool invalido = n <= 0;
    if (invalido) {  // an invalid byte stands for the replacement character
      // Advancing by a single byte resynchronises on the next one, so a truncated two-byte
      // sequence yields two replacements.
      cp = 0xFFFD;
      n = 1;
    }
    switch (cp) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case 0: s += "\\0"; break;
      default:
        if (imprimivel(cp)) {
          // An invalid byte is never copied raw; the encoded replacement character goes out in its
          // place.
          if (invalido)
            s += "\xEF\xBF\xBD";
          else
            s.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          s += buf;
        }
    }
    p += n;
    resta -= n;
  }
}

std::string texto_de_exibicao(const Erro& erro) {
  std::string s(nome_do_erro(erro.tipo));
  // Example: ids a and b give ConfirmacaoNecessaria(["a", "b"]); Rede with text x gives Rede("x");
  // CatalogoAntigo, which carries no text, gives just its name.
  if (erro.tipo == TipoErro::ConfirmacaoNecessaria) {
    s += "([";
    for (std::size_t i = 0; i < erro.ids.size(); ++i) {
      if (i) s += ", ";
      s += '"';
      escapar_para_exibicao(erro.ids[i], s);
      s += '"';
    }
    s += "])";
  } else if (tem_texto(erro.tipo)) {
    s += "(\"";
    escapar_para_exibicao(erro.texto, s);
    s += "\")";
  }
  return s;
}

std::ostream& operator<<(std::ostream& saida, const Erro& erro) {
  return saida << texto_de_exibicao(erro);
}

}  // namespace lirno
