// Tests: erros.txt and the last failure reason.
#include "nucleo/operacao/falhas.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::operacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

// These are the exact user-facing reasons that motivo_da_falha may return; they are compared byte
// for byte.
constexpr std::string_view kOutra =
    "Outra operação do launcher ainda estava em andamento. Feche as outras janelas do Launcher e "
    "tente de novo.";
constexpr std::string_view kSumiu =
    "O arquivo novo do Launcher sumiu ou foi alterado durante a troca (em geral o antivírus). Nada "
    "foi mudado; tente de novo.";
constexpr std::string_view kNaoAbriu =
    "O Launcher novo não chegou a abrir, então o atual foi mantido. Nada foi perdido.";
constexpr std::string_view kDevolver =
    "A troca falhou e não foi possível devolver o Launcher antigo ao lugar. O registro diz onde "
    "ele "
    "está.";
constexpr std::string_view kPacote =
    "O pacote baixado não passou na conferência de segurança. Nada foi instalado.";
constexpr std::string_view kLista =
    "A lista de programas não pôde ser confirmada. Confira a data do computador e a internet.";
constexpr std::string_view kBaixar =
    "Não foi possível baixar o Launcher novo agora. Tente de novo em instantes.";
constexpr std::string_view kInternet = "Sem internet. Tente de novo quando estiver conectado.";
constexpr std::string_view kEmUso =
    "Um arquivo estava em uso por outro programa (o antivírus ou outra janela do Launcher). "
    "Feche-os e tente de novo.";
constexpr std::string_view kOutro = "A troca falhou por um motivo que ficou no registro.";

// Builds a Sistema error, the only type whose text is searched for keywords.
Erro sistema(std::string texto) { return Erro(TipoErro::Sistema, std::move(texto)); }

TEST(MotivoDaFalha, PrimeiraLinhaQueCasaVence) {
  // The first matching rule wins. "outra instalação em andamento" is checked before the os error
  // code, so "(os error 32)" there still gives kOutra, and "não abriu (os error 32)" gives
  // kNaoAbriu. Codes 2 and 3 map to kSumiu, and 5, 32 and 33 map to kEmUso; any other code falls
  // to kOutro. Rede with "(os error 2)" stays kInternet because only Sistema texts are searched.
  const std::pair<Erro, std::string_view> casos[] = {
      {sistema("outra instalação em andamento"), kOutra},
      {sistema("x outra instalação em andamento (os error 32)"), kOutra},
      {sistema("o arquivo não está no Preparo"), kSumiu},
      {sistema("o exe mudou no disco"), kSumiu},
      {sistema("o hash não confere"), kSumiu},
      {sistema("Not found (os error 2)"), kSumiu},
      {sistema("Path not found (os error 3)"), kSumiu},
      {sistema("não abriu (os error 32)"), kNaoAbriu},
      {sistema("o launcher não ficou pronto"), kNaoAbriu},
      {sistema("encerrou sem ficar pronto"), kNaoAbriu},
      {sistema("falhou ao devolver o launcher antigo"), kDevolver},
      {sistema("Devolver o launcher antigo"), kOutro},  // case-sensitive
      {Erro(TipoErro::HashDiferente), kPacote},
      {Erro(TipoErro::TamanhoExcedido), kPacote},
      {Erro(TipoErro::AssinaturaRecusada, "x"), kPacote},
      {Erro(TipoErro::ZipRecusado, "x"), kPacote},
      {Erro(TipoErro::RelogioAnomalo), kLista},
      {Erro(TipoErro::CatalogoAntigo), kLista},
      {catalogo_invalido("não abriu"), kLista},  // only a Sistema text is searched
      {Erro::sem_catalogo(), kLista},
      {Erro(TipoErro::Servidor, "500"), kBaixar},
      {Erro(TipoErro::NaoEncontrado, "404"), kBaixar},
      {Erro(TipoErro::Rede, "(os error 2)"), kInternet},
      {sistema("Access is denied. (os error 5)"), kEmUso},
      {sistema("in use (os error 32)"), kEmUso},
      {sistema("locked (os error 33)"), kEmUso},
      {sistema("other (os error 50)"), kOutro},
      {Erro(TipoErro::AppDesconhecido, "x"), kOutro},
      {Erro::confirmacao_necessaria({"a"}), kOutro},
  };
  for (const auto& [erro, esperado] : casos) {
    EXPECT_EQ(motivo_da_falha(erro), esperado) << texto_de_exibicao(erro);
  }
}

TEST(LinhaDeFalha, Campos) {
  // The fields are the time, launcher=, op=, app=, codigo= and detalhe=. codigo is a short code
  // derived from the error, and detalhe gives the type name plus its quoted text with \n and \r
  // escaped. An empty app leaves "app=".
  EXPECT_EQ(linha_de_falha(1793777148, "1.0.0", "instalar", "app.x", Erro(TipoErro::HashDiferente)),
            "1793777148 launcher=1.0.0 op=instalar app=app.x codigo=hash detalhe=HashDiferente");
  EXPECT_EQ(
      linha_de_falha(0, "1.0.0", "remover-todos", "", sistema("Access is denied. (os error 5)")),
      "0 launcher=1.0.0 op=remover-todos app= codigo=arquivo-em-uso "
      "detalhe=Sistema(\"Access is denied. (os error 5)\")");
  EXPECT_EQ(linha_de_falha(7, "1.0.0", "instalar", "a", Erro(TipoErro::Rede, "linha 1\nlinha 2\r")),
            "7 launcher=1.0.0 op=instalar app=a codigo=sem-internet detalhe=Rede(\"linha 1\\nlinha "
            "2\\r\")");
}

TEST(LinhaDeFalha, CamposDoChamadorNuncaQuebramALinha) {
  const std::string_view perigosos[] = {
      "a\nb",     "a\r\nb", "a\rb", "a\x0b\x0c\x85z", "\xe2\x80\xa8", std::string_view("a\0b", 3),
      "a\x1b[2Jb"};
  for (std::string_view p : perigosos) {
    const std::string linha =
        linha_de_falha(1, p, p, p, Erro::confirmacao_necessaria({std::string(p)}));
    // The explicit length 6 keeps the NUL in the set of bytes searched for.
    EXPECT_EQ(linha.find_first_of(std::string_view("\n\r\x0b\x0c\0\x1b", 6)), std::string::npos)
        << linha;
    EXPECT_EQ(linha.find("\xe2\x80\xa8"), std::string::npos) << linha;
  }
  // The newline becomes a backslash and 'n', but spaces and '=' pass through unchanged. The app
  // field can therefore hold text shaped like another field; the real codigo still follows it.
  EXPECT_EQ(
      linha_de_falha(1, "1.0.0", "abrir", "ev\nil codigo=hash", Erro(TipoErro::HashDiferente)),
      "1 launcher=1.0.0 op=abrir app=ev\\nil codigo=hash codigo=hash detalhe=HashDiferente");
}

class RegistroDeFalhas : public ::testing::Test {
 protected:
  void TearDown() override { pf::limpar_falhas(); }
  // Splits the file on '\n' and expects it to be empty or to end with one.
  std::vector<std::string> linhas() const {
    std::vector<std::string> v;
    const std::string texto = teste::ler(arquivo);
    EXPECT_TRUE(texto.empty() || texto.back() == '\n');
    std::size_t i = 0;
    while (i < texto.size()) {
      const std::size_t f = texto.find('\n', i);
      v.push_back(texto.substr(i, f - i));
      i = f + 1;
    }
    return v;
  }
  teste::PastaTemporaria tmp;
  fs::path pasta = tmp / "Lirno" / "Estado";
  fs::path arquivo = pasta / "erros.txt";
  // Holds the last user-facing reason; copiar gives an empty optional before any failure is
  // recorded.
  UltimaFalha ultima;
};

TEST_F(RegistroDeFalhas, PrimeiroRegistroCriaPastaEArquivo) {
  EXPECT_FALSE(ultima.copiar().has_value());
  // The first record creates the missing folders and writes one newline-terminated line; ultima
  // follows each new record.
  registrar_falha(pasta, 1793777148, "1.0.0", ultima, "instalar", "a",
                  Erro(TipoErro::HashDiferente));
  EXPECT_EQ(teste::ler(arquivo),
            "1793777148 launcher=1.0.0 op=instalar app=a codigo=hash detalhe=HashDiferente\n");
  EXPECT_EQ(ultima.copiar(), std::optional<std::string>(kPacote));
  registrar_falha(pasta, 1793777149, "1.0.0", ultima, "atualizar-launcher", "launcher",
                  sistema("in use (os error 32)"));
  EXPECT_EQ(ultima.copiar(), std::optional<std::string>(kEmUso));
  EXPECT_EQ(linhas().size(), 2u);
}

TEST_F(RegistroDeFalhas, GuardaAsUltimas40) {
  std::string antigo;
  // Forty old lines with mixed CRLF and LF endings and no final newline.
  for (int i = 1; i <= 40; ++i) antigo += "linha " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  antigo.pop_back();  // no final line feed
  teste::gravar(arquivo, antigo);
  registrar_falha(pasta, 5, "1.0.0", ultima, "abrir", "a", Erro(TipoErro::Desabilitado));
  auto v = linhas();
  // The new line pushes out "linha 1", and the "\r\n" endings come back as plain '\n'.
  ASSERT_EQ(v.size(), 40u);
  EXPECT_EQ(v.front(), "linha 2");
  EXPECT_EQ(v[38], "linha 40");
  EXPECT_EQ(v.back(), "5 launcher=1.0.0 op=abrir app=a codigo=desabilitado detalhe=Desabilitado");
  // That makes 40 + 45 = 85 lines in all. Keeping the last 40 leaves the records for times 105
  // through 144.
  for (int i = 0; i < 45; ++i)
    registrar_falha(pasta, static_cast<std::uint64_t>(100 + i), "1.0.0", ultima, "abrir", "a",
                    Erro(TipoErro::Desabilitado));
  v = linhas();
  ASSERT_EQ(v.size(), 40u);
  EXPECT_EQ(v.front().substr(0, 4), "105 ");
  EXPECT_EQ(v.back().substr(0, 4), "144 ");
}

TEST_F(RegistroDeFalhas, IdComQuebraDeLinhaDaUmaLinhaSo) {
  registrar_falha(pasta, 1, "1.0.0", ultima, "instalar", "app\nfalso 2 launcher=x",
                  Erro(TipoErro::Rede, "a\r\nb"));
  auto v = linhas();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0],
            "1 launcher=1.0.0 op=instalar app=app\\nfalso 2 launcher=x codigo=sem-internet "
            "detalhe=Rede(\"a\\r\\nb\")");
}

TEST_F(RegistroDeFalhas, ArquivoIlegivelNaoPerdeOsRegistrosAntigos) {
  teste::gravar(arquivo, "antigo 1\nantigo 2\n");
  pf::injetar_falha(pf::OpArquivo::Ler, 32, 1, "erros.txt");
  // When the file cannot be read, the record is skipped instead of rewriting the file with only
  // the new line, so the old lines stay.
  registrar_falha(pasta, 1, "1.0.0", ultima, "instalar", "a", Erro(TipoErro::HashDiferente));
  EXPECT_EQ(teste::ler(arquivo), "antigo 1\nantigo 2\n");
  EXPECT_EQ(ultima.copiar(), std::optional<std::string>(kPacote));  // the reason still changes
}

TEST_F(RegistroDeFalhas, EscritaQueFalhaEIgnorada) {
  teste::gravar(arquivo, "antigo\n");
  pf::injetar_falha(pf::OpArquivo::Escrever, 112, 1, "erros.txt");
  // registrar_falha reports nothing on a write failure; the file keeps its bytes and the reason is
  // still updated.
  registrar_falha(pasta, 1, "1.0.0", ultima, "instalar", "a", Erro(TipoErro::HashDiferente));
  EXPECT_EQ(teste::ler(arquivo), "antigo\n");
  EXPECT_EQ(ultima.copiar(), std::optional<std::string>(kPacote));
}

TEST_F(RegistroDeFalhas, RegistrosDeVariasThreadsNaoSePerdem) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i)
        registrar_falha(pasta, static_cast<std::uint64_t>(t * 10 + i), "1.0.0", ultima, "abrir",
                        "a", Erro(TipoErro::Desabilitado));
    });
  for (auto& t : threads) t.join();
  // 8 threads × 4 records = 32 lines, under the 40-line cap, so any missing line means a lost
  // append.
  EXPECT_EQ(linhas().size(), 32u);
}

}  // namespace
}  // namespace lirno::operacao
