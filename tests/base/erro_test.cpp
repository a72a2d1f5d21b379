// Tests: the error type, its codes and display texts.
#include "nucleo/base/erro.hpp"

#include <gtest/gtest.h>

#include "plataforma/erro_so.hpp"

namespace lirno {
using namespace std::string_literals;
namespace {

// The table lists the variants in declaration order, and the static_assert ties its length to
// kQuantidadeDeErros, so adding a variant without a row here stops the build.
TEST(Erro, CodigosDeUsuarioDasVinteEOitoVariantes) {
  const std::pair<TipoErro, std::string_view> tabela[] = {
      {TipoErro::CatalogoInvalido, "lista-invalida"},
      {TipoErro::CatalogoAntigo, "lista-antiga"},
      {TipoErro::CatalogoNaoValido, "lista-nao-valida"},
      {TipoErro::RelogioAnomalo, "relogio"},
      {TipoErro::UrlRecusada, "endereco-recusado"},
      {TipoErro::Rede, "sem-internet"},
      {TipoErro::NaoEncontrado, "nao-encontrado"},
      {TipoErro::Servidor, "servidor"},
      {TipoErro::TamanhoExcedido, "tamanho"},
      {TipoErro::HashDiferente, "hash"},
      {TipoErro::AssinaturaRecusada, "assinatura"},
      {TipoErro::ZipRecusado, "pacote-recusado"},
      {TipoErro::ExecutavelAusente, "executavel-ausente"},
      {TipoErro::AppDesconhecido, "app-desconhecido"},
      {TipoErro::SemVersaoNova, "sem-versao-nova"},
      {TipoErro::EmUso, "em-uso"},
      {TipoErro::ConfirmacaoNecessaria, "confirmacao-necessaria"},
      {TipoErro::NaoAbre, "nao-abre"},
      {TipoErro::IntegridadeFalhou, "integridade"},
      {TipoErro::Desabilitado, "desabilitado"},
      {TipoErro::RegistroAlheio, "registro-alheio"},
      {TipoErro::GerenciadoPelaTi, "gerenciado-pela-ti"},
      {TipoErro::PoliticaBloqueia, "politica-bloqueia"},
      {TipoErro::LauncherAbaixoDoMinimo, "launcher-antigo"},
      {TipoErro::OrigemIndisponivel, "origem-indisponivel"},
      {TipoErro::NaoInstalaPeloLauncher, "nao-instala-pelo-launcher"},
      {TipoErro::NaoInstalado, "nao-instalado"},
      {TipoErro::Sistema, "sistema"},
  };
  static_assert(std::size(tabela) == kQuantidadeDeErros);
  for (std::size_t i = 0; i < std::size(tabela); ++i) {
    // Row i must hold the variant whose underlying value is i, so reordering the enum or the table
    // fails here.
    EXPECT_EQ(static_cast<std::size_t>(tabela[i].first), i);
    // The text "x" carries no OS error marker, so even Sistema keeps its plain code in this loop.
    EXPECT_EQ(codigo_do_erro(Erro(tabela[i].first, "x")), tabela[i].second);
  }
}

// For Sistema only, an "(os error 5)", "(os error 32)" or "(os error 33)" marker anywhere in the
// text gives "arquivo-em-uso"; the "antes … depois" row shows it is a substring match, not a
// suffix match.
TEST(Erro, SistemaEmUsoPorSubtexto) {
  const std::pair<std::string, std::string_view> casos[] = {
      {"Access is denied. (os error 5)", "arquivo-em-uso"},
      {"sharing violation (os error 32)", "arquivo-em-uso"},
      {"lock (os error 33)", "arquivo-em-uso"},
      {"antes (os error 32) depois", "arquivo-em-uso"},
      {"pipe (os error 50)", "sistema"},
      {"LOCALAPPDATA ausente", "sistema"},
      {"", "sistema"},
  };
  for (const auto& [texto, codigo] : casos)
    EXPECT_EQ(codigo_do_erro(Erro(TipoErro::Sistema, texto)), codigo) << texto;
}

TEST(Erro, ErrnoDeEntradaESaidaNuncaEArquivoEmUso) {
  // errno 5 is EIO on Linux: it must not become Windows' "access denied".
  Erro eio = erro_de_io(plataforma::erro_de_errno(EIO));
  EXPECT_EQ(eio.texto.find("(os error"), std::string::npos) << eio.texto;
  EXPECT_EQ(codigo_do_erro(eio), "sistema");

  // ETXTBSY is the one errno here that is written with marker 32, so it classifies as in use.
  Erro ocupado = erro_de_io(plataforma::erro_de_errno(ETXTBSY));
  EXPECT_TRUE(ocupado.texto.ends_with(" (os error 32)")) << ocupado.texto;
  EXPECT_EQ(codigo_do_erro(ocupado), "arquivo-em-uso");

  // ENOENT gets marker 2, which is outside the in-use set, so its code stays "sistema".
  Erro ausente = erro_de_io(plataforma::erro_de_errno(ENOENT));
  EXPECT_TRUE(ausente.texto.ends_with(" (os error 2)"));
  EXPECT_EQ(codigo_do_erro(ausente), "sistema");
  // A Windows code goes through a separate path whose text begins with "The".
  EXPECT_EQ(erro_de_io(plataforma::erro_de_codigo_windows(33)).texto.substr(0, 3), "The");
}

// expor_erro copies the id list only from ConfirmacaoNecessaria; an empty list still yields that
// code, and any other variant yields no ids.
TEST(Erro, ExporErro) {
  ErroComando c = expor_erro(Erro::confirmacao_necessaria({"a", "b"}));
  EXPECT_EQ(c.codigo, "confirmacao-necessaria");
  EXPECT_EQ(c.ids, (std::vector<std::string>{"a", "b"}));
  c = expor_erro(Erro::confirmacao_necessaria({}));
  EXPECT_EQ(c.codigo, "confirmacao-necessaria");
  EXPECT_TRUE(c.ids.empty());
  c = expor_erro(Erro(TipoErro::Rede, "x"));
  EXPECT_EQ(c.codigo, "sem-internet");
  EXPECT_TRUE(c.ids.empty());
}

// The display form is the variant name alone when there is no text, Name("escaped text") when
// there is, and Name([...]) for an id list.
TEST(Erro, TextoDeExibicao) {
  const std::pair<Erro, std::string> casos[] = {
      {Erro(TipoErro::CatalogoAntigo), "CatalogoAntigo"},
      {Erro::sem_catalogo(), "CatalogoNaoValido(\"sem catálogo\")"},
      {Erro(TipoErro::Rede, "linha1\nlinha2\r\t\0fim"s), "Rede(\"linha1\\nlinha2\\r\\t\\0fim\")"},
      {catalogo_invalido(texto_de_exibicao(Erro(TipoErro::AssinaturaRecusada, "a\\b"))),
       "CatalogoInvalido(\"AssinaturaRecusada(\\\"a\\\\\\\\b\\\")\")"},
      {Erro::confirmacao_necessaria({}), "ConfirmacaoNecessaria([])"},
      {Erro::confirmacao_necessaria({"a", "b\"c"}), "ConfirmacaoNecessaria([\"a\", \"b\\\"c\"])"},
      // Bidirectional overrides, zero-width and line separators, no-break spaces and
      // C1 controls are escaped; accented letters and the plain blank are not.
      {Erro(TipoErro::Sistema, "a\u202Eb\u200Bc\u2028d\u00A0e\u0085f ção"),
       "Sistema(\"a\\u{202e}b\\u{200b}c\\u{2028}d\\u{a0}e\\u{85}f ção\")"},
      {Erro(TipoErro::Sistema, "x\x7f\xffy"), "Sistema(\"x\\u{7f}\xEF\xBF\xBDy\")"},
  };
  for (const auto& [erro, esperado] : casos) EXPECT_EQ(texto_de_exibicao(erro), esperado);
}

}  // namespace
}  // namespace lirno
