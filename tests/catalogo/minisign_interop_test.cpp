// Agreement with the reference minisign tool, both ways.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "nucleo/catalogo/minisign.hpp"
#include "tests/apoio/assinatura_teste.hpp"

namespace lirno::catalogo {
namespace {

namespace fs = std::filesystem;

// Checks agreement, in both directions, between this code and the minisign program found on PATH.
// Signatures made by the tool must verify through verificar_assinatura and verificar_com_raizes.
// Signatures made by teste::assinar and by the assinar_fixture program must in turn verify in the
// tool. The fixture finds the binary, makes a temporary folder for each test, and writes the
// sample package there before each test. It removes the folder afterwards. Commands run through
// popen, with stdout and stderr merged and the exit code kept. Legacy signatures that are not
// prehashed must be refused here with kAlgoritmoInesperado, while the tool accepts them unless -H
// is given.
fs::path achar_minisign() {
  const char* path = std::getenv("PATH");
  // With PATH unset, only the two usual system folders are searched.
  std::string resto = path ? path : "/usr/bin:/bin";
  std::size_t inicio = 0;
  // Using <= lets a trailing empty entry be tried. An empty entry yields the bare relative path
  // "minisign", so "/a::/b" tries /a/minisign, then minisign, then /b/minisign.
  while (inicio <= resto.size()) {
    std::size_t fim = resto.find(':', inicio);
    if (fim == std::string::npos) fim = resto.size();
    const fs::path candidato = fs::path(resto.substr(inicio, fim - inicio)) / "minisign";
    // The first entry whose file is executable for this process wins.
    if (::access(candidato.c_str(), X_OK) == 0) return candidato;
    inicio = fim + 1;
  }
  // An empty path means not found; SetUp turns that into a failure.
  return {};
}

struct Saida {
  // It stays -1 when popen fails or the child does not exit normally.
  int codigo = -1;
  std::string texto;
};

// Paths here come from the test's own temporary folder, so plain quoting is enough.
Saida executar(const std::string& comando) {
  Saida saida;
  // Reading stdin from /dev/null means a prompt gets end of input instead of waiting. 2>&1 puts
  // the tool's errors into texto, which the assertions print.
  FILE* p = ::popen((comando + " </dev/null 2>&1").c_str(), "r");
  if (!p) return saida;
  char bloco[512];
  std::size_t n = 0;
  while ((n = std::fread(bloco, 1, sizeof bloco, p)) > 0) saida.texto.append(bloco, n);
  const int estado = ::pclose(p);
  // A child ended by a signal has no exit status, so it is reported as -1, the same as a failed
  // start.
  saida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return saida;
}

std::string ler(const fs::path& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  // Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
  return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

void gravar(const fs::path& caminho, const std::string& conteudo) {
  // Truncates, so rewriting a signature file below leaves none of the old bytes behind.
  std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
  saida << conteudo;
}

std::string q(const fs::path& caminho) { return "'" + caminho.string() + "'"; }

class MinisignReal : public ::testing::Test {
 protected:
  void SetUp() override {
    binario_ = achar_minisign();
    // The tool is part of the set-up; a missing one is a broken environment, not a skip.
    ASSERT_FALSE(binario_.empty()) << "minisign não encontrado no PATH: rode scripts/setup";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep concurrent runs and the three tests in separate
    // folders. Removing the folder first clears leftovers from an earlier crash.
    pasta_ = fs::temp_directory_path() /
             ("lirno-minisign-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    arquivo_ = pasta_ / "pacote.zip";
    gravar(arquivo_, dados_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing out of TearDown.
    if (!pasta_.empty()) fs::remove_all(pasta_, ec);
  }

  std::string mini(const std::string& argumentos) { return q(binario_) + " " + argumentos; }

  fs::path binario_;
  fs::path pasta_;
  fs::path arquivo_;
  // The CR LF, a NUL byte and non-ASCII text make any non-binary handling show up as a signature
  // mismatch. The NUL is appended separately because a literal NUL would end the C string early.
  const std::string dados_ = std::string("PK\x03\x04 conteúdo de pacote\r\n") + '\0' + "fim";
};

TEST_F(MinisignReal, AssinaturasDaFerramentaSaoVerificadas) {
  const fs::path pub = pasta_ / "k.pub";
  const fs::path sec = pasta_ / "k.key";
  // -G makes a key pair and -W leaves it without a password, so no prompt is needed.
  const auto gerou = executar(mini("-G -W -p " + q(pub) + " -s " + q(sec)));
  ASSERT_EQ(gerou.codigo, 0) << gerou.texto;
  const std::string texto_pub = ler(pub);
  // The .pub file's first line is the untrusted comment; the second line, with its line feed, is
  // passed to the verifier as the key text.
  const std::string chave = texto_pub.substr(texto_pub.find('\n') + 1);  // keeps its line feed

  const std::string comentario = "lirno id=editor versao=2.0.1";
  const fs::path sig = pasta_ / "pacote.minisig";
  // Without -l the tool signs in the prehashed form, which is the one this verifier accepts.
  const auto assinou = executar(mini("-S -s " + q(sec) + " -m " + q(arquivo_) + " -x " + q(sig) +
                                     " -t '" + comentario + "'"));
  ASSERT_EQ(assinou.codigo, 0) << assinou.texto;
  const auto r = verificar_assinatura(chave, ler(sig), dados_);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(*r, comentario);
  // An unrelated root comes first, so this also shows that a later root can still accept the
  // signature.
  const auto raizes = verificar_com_raizes(
      std::vector<std::string>{teste::chave_de_teste(1).publica_base64, chave}, ler(sig), dados_);
  ASSERT_TRUE(raizes.ok()) << raizes.erro().texto;
  EXPECT_EQ(*raizes, comentario);
  // One appended byte breaks the signature and gives kVerificacaoFalhou, not an id or format
  // error.
  const auto alterado = verificar_assinatura(chave, ler(sig), dados_ + "x");
  ASSERT_FALSE(alterado.ok());
  EXPECT_EQ(alterado.erro().texto, kVerificacaoFalhou);

  const fs::path legado = pasta_ / "legado.minisig";
  // -l makes the tool write a legacy signature over the raw data.
  const auto assinou_legado = executar(mini("-S -l -s " + q(sec) + " -m " + q(arquivo_) + " -x " +
                                            q(legado) + " -t '" + comentario + "'"));
  ASSERT_EQ(assinou_legado.codigo, 0) << assinou_legado.texto;
  const auto recusado = verificar_assinatura(chave, ler(legado), dados_);
  ASSERT_FALSE(recusado.ok());
  EXPECT_EQ(recusado.erro(), Erro(TipoErro::AssinaturaRecusada, std::string(kAlgoritmoInesperado)));
}

TEST_F(MinisignReal, AssinaturasDoFabricanteDeFixturesSaoAceitasPelaFerramenta) {
  // Seed 42 gives the same key on every run, so the fixture signer and the tool see identical
  // bytes.
  const auto chave = teste::chave_de_teste(42);
  const fs::path pub = pasta_ / "teste.pub";
  gravar(pub, chave.arquivo_publico());
  const std::string comentario = "lirno id=launcher versao=3.1.0";
  const fs::path sig = pasta_ / "pacote.minisig";
  gravar(sig, teste::assinar(chave, dados_, comentario));

  // -H demands the prehashed form; -Q prints the trusted comment alone.
  const auto aceito =
      executar(mini("-V -H -Q -p " + q(pub) + " -m " + q(arquivo_) + " -x " + q(sig)));
  ASSERT_EQ(aceito.codigo, 0) << aceito.texto;
  // -Q prints only the trusted comment followed by a line feed.
  EXPECT_EQ(aceito.texto, comentario + "\n");
  const auto por_texto =
      executar(mini("-V -q -P " + chave.publica_base64 + " -m " + q(arquivo_) + " -x " + q(sig)));
  EXPECT_EQ(por_texto.codigo, 0) << por_texto.texto;

  // The broken and legacy forms are what the tool, too, takes them for.
  auto partes = teste::partes_assinadas(chave, dados_, comentario);
  // Changing the trusted comment after signing breaks the global signature, so the tool must
  // refuse the file.
  partes.comentario_confiavel += "!";
  gravar(sig, partes.texto());
  EXPECT_NE(executar(mini("-V -p " + q(pub) + " -m " + q(arquivo_) + " -x " + q(sig))).codigo, 0);

  // The true flag makes a legacy signature: the tool accepts it without -H and refuses it with -H,
  // as the next two commands check.
  gravar(sig, teste::assinar(chave, dados_, comentario, true));
  const auto legado = executar(mini("-V -q -p " + q(pub) + " -m " + q(arquivo_) + " -x " + q(sig)));
  EXPECT_EQ(legado.codigo, 0) << legado.texto;
  EXPECT_NE(executar(mini("-V -H -p " + q(pub) + " -m " + q(arquivo_) + " -x " + q(sig))).codigo,
            0);
}

TEST_F(MinisignReal, ProgramaAssinarFixtureGeraArquivosValidos) {
  // LIRNO_BINARIOS_TESTE must name the build's test binaries folder; the program is looked up
  // beneath it.
  const fs::path programa = fs::path(LIRNO_BINARIOS_TESTE) / "ferramentas" / "assinar_fixture";
  ASSERT_TRUE(fs::exists(programa)) << programa;
  const fs::path pub = pasta_ / "fixture.pub";
  // "publica 7" writes the seed-7 public key file; "chave 7" prints the key text, which must equal
  // chave_de_teste(7) plus a line feed.
  const auto publica = executar(q(programa) + " publica 7 " + q(pub));
  ASSERT_EQ(publica.codigo, 0) << publica.texto;
  const auto texto_chave = executar(q(programa) + " chave 7");
  ASSERT_EQ(texto_chave.codigo, 0);
  EXPECT_EQ(texto_chave.texto, teste::chave_de_teste(7).publica_base64 + "\n");

  // Without --saida the signature is written next to the file as pacote.zip.minisig, which is why
  // minisign -V below needs only -m.
  const auto assinou = executar(q(programa) + " assinar 7 " + q(arquivo_) + " catalogo");
  ASSERT_EQ(assinou.codigo, 0) << assinou.texto;
  const fs::path sig = pasta_ / "pacote.zip.minisig";
  EXPECT_EQ(executar(mini("-V -H -q -p " + q(pub) + " -m " + q(arquivo_))).codigo, 0);
  // The key text still ends in the program's line feed, and the verifier accepts it as is.
  const auto r = verificar_assinatura(texto_chave.texto, ler(sig), dados_);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(*r, "catalogo");

  const fs::path legado = pasta_ / "legado.minisig";
  ASSERT_EQ(executar(q(programa) + " assinar 7 " + q(arquivo_) + " catalogo --legado --saida " +
                     q(legado))
                .codigo,
            0);
  const auto recusado = verificar_assinatura(texto_chave.texto, ler(legado), dados_);
  ASSERT_FALSE(recusado.ok());
  EXPECT_EQ(recusado.erro().texto, kAlgoritmoInesperado);
  // The test expects seed 300 to make the program exit non-zero.
  EXPECT_NE(executar(q(programa) + " assinar 300 " + q(arquivo_) + " x").codigo, 0);
}

}  // namespace
}  // namespace lirno::catalogo
