// Tests: shared utilities and the atomic write.
#include "nucleo/base/utilidades.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "plataforma/arquivos.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/substituicao.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

// para_hex writes two lowercase digits per byte, zero included, and an empty input gives an empty
// string; the two digests are the known SHA-256 values for "abc" and for empty input.
TEST(Utilidades, HexESha256) {
  const unsigned char dois[] = {0, 255};
  EXPECT_EQ(para_hex(std::span<const unsigned char>(dois)), "00ff");
  EXPECT_EQ(para_hex(std::string_view()), "");
  EXPECT_EQ(calcular_sha256("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(calcular_sha256(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A version must be exactly three dot-separated parts of ASCII decimal digits, with no empty part,
// sign, blank or leading zero (a lone 0 is allowed).
TEST(Utilidades, LerVersao) {
  const std::pair<std::string_view, std::optional<Versao>> casos[] = {
      {"0.0.0", Versao{0, 0, 0}},
      {"1.0.0", Versao{1, 0, 0}},
      {"0.10.200", Versao{0, 10, 200}},
      {"999999999.0.0", Versao{999999999, 0, 0}},
      {"01.2.3", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.2", std::nullopt},
      {"1..3", std::nullopt},
      {"", std::nullopt},
      {"1.2.x", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1234567890.0.0", std::nullopt},
      {"1.2.", std::nullopt},
      {".1.2", std::nullopt},
      {"1.-2.3", std::nullopt},
      {"1.2.3\xd9\xa3", std::nullopt},  // a non-ASCII digit
  };
  // The streamed text names the failing row, since the loop shares one test.
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_versao(texto), esperado) << texto;
}

TEST(Utilidades, OrdemEExigenciaDeVersao) {
  // Versions compare part by part as numbers, so 1.10.0 is above 1.9.9 although it sorts lower as
  // text.
  EXPECT_GT(*ler_versao("1.10.0"), *ler_versao("1.9.9"));
  EXPECT_GT(*ler_versao("2.0.0"), *ler_versao("1.99.99"));
  EXPECT_LT(*ler_versao("0.0.9"), *ler_versao("0.1.0"));
  // exigir_versao turns a parse failure into catalogo_invalido with "versão inválida: " followed
  // by the original text.
  auto r = exigir_versao("1.0");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), catalogo_invalido("versão inválida: 1.0"));
  EXPECT_EQ(*exigir_versao("3.2.1"), (Versao{3, 2, 1}));
}

TEST(Utilidades, MesmoCaminho) {
  // The match ignores letter case, non-ASCII letters such as Ç and Ã included.
  EXPECT_TRUE(mesmo_caminho("C:/Users/Ana/AppData", "c:/users/ANA/appdata"));
  EXPECT_TRUE(mesmo_caminho("/x/ÇÃO", "/x/ção"));
  // Nothing is normalised: separators, a trailing slash and "." segments all make paths differ.
  EXPECT_FALSE(mesmo_caminho("a/b", "a\\b"));
  EXPECT_FALSE(mesmo_caminho("a/b/", "a/b"));
  EXPECT_FALSE(mesmo_caminho("a/./b", "a/b"));
}

TEST(Utilidades, RelogioFixoESistema) {
  // A fixed time always wins over the system clock, which is a global that this test replaces.
  EXPECT_EQ(agora_unix(5), 5u);
  pf::definir_relogio_do_sistema([] { return std::int64_t{-10}; });
  // A negative clock reading comes out as 0 rather than wrapping into a huge unsigned value.
  EXPECT_EQ(agora_unix(std::nullopt), 0u);
  pf::definir_relogio_do_sistema([] { return std::int64_t{1800000000}; });
  EXPECT_EQ(agora_unix(std::nullopt), 1800000000u);
  EXPECT_EQ(agora_unix(7), 7u);
  // An empty function puts the real clock back, so later tests are unaffected; the real reading
  // only has to exceed a fixed bound.
  pf::definir_relogio_do_sistema({});
  EXPECT_GT(agora_unix(std::nullopt), 1700000000u);
}

class EscritaAtomica : public ::testing::Test {
 protected:
  // Injected failures are process-wide, so they are cleared after each test to keep them from
  // reaching the next one.
  void TearDown() override { pf::limpar_falhas(); }
  // The sorted listing of the folder lets tests prove that no temporary file is left beside the
  // target.
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(pasta.caminho()))
      r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }
  teste::PastaTemporaria pasta;
};

TEST_F(EscritaAtomica, SubstituiOAlvoSemDeixarTemporario) {
  const fs::path alvo = pasta / "estado.json";
  ASSERT_TRUE(escrever_atomico(alvo, "velho").ok());
  ASSERT_TRUE(escrever_atomico(alvo, "novo").ok());
  EXPECT_EQ(teste::ler(alvo), "novo");
  EXPECT_EQ(nomes(), std::vector<std::string>{"estado.json"});
}

TEST_F(EscritaAtomica, NomeTemporarioTrocaAExtensao) {
  const fs::path alvo = pasta / "estado.json";
  // Error 112 is injected into the write step, and its number must reach the end of the error
  // text.
  pf::injetar_falha(pf::OpArquivo::Escrever, 112);
  const auto n = contador_de_nomes.load();
  auto r = escrever_atomico(alvo, "x");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.erro().texto.ends_with("(os error 112)"));
  // The temporary name was estado.tmp<pid>-<n>; the failure removed it.
  EXPECT_GT(contador_de_nomes.load(), n);
  EXPECT_TRUE(nomes().empty());
  // A file of that name left by a killed writer is removed, and the write goes through.
  const fs::path tmp = pf::nome_temporario(alvo, contador_de_nomes.load());
  EXPECT_TRUE(tmp.filename().string().starts_with("estado.tmp" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(contador_de_nomes.load())));
  teste::gravar(tmp, "de um processo morto");
  r = escrever_atomico(alvo, "x");
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(teste::ler(alvo), "x");
  EXPECT_EQ(nomes(), std::vector<std::string>{"estado.json"});
}

TEST_F(EscritaAtomica, RenomeacaoEmUsoEsperaETentaDeNovo) {
  const fs::path alvo = pasta / "estado.json";
  ASSERT_TRUE(escrever_atomico(alvo, "velho").ok());
  // Three in-use failures (code 32) on the rename are followed by a real rename, so the write
  // succeeds on the fourth attempt.
  pf::injetar_falha(pf::OpArquivo::Renomear, 32, 3);
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_TRUE(escrever_atomico(alvo, "novo").ok());
  // Real sleeps happen between the attempts, so at least 850 ms must pass before the fourth
  // rename.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(850));
  EXPECT_EQ(pf::falhas_consumidas(), 3u);
  EXPECT_EQ(teste::ler(alvo), "novo");
}

TEST_F(EscritaAtomica, RenomeacaoSempreEmUsoFalhaComOAlvoIntacto) {
  const fs::path alvo = pasta / "estado.json";
  ASSERT_TRUE(escrever_atomico(alvo, "velho").ok());
  pf::injetar_falha(pf::OpArquivo::Renomear, 32, 100);
  // TempoFalso records the pauses instead of sleeping, so the whole retry budget can be checked
  // without waiting for it.
  teste::TempoFalso espera;
  auto r = escrever_atomico(alvo, "novo");
  ASSERT_FALSE(r.ok());
  // The loop stops after 21 in-use failures with 20 pauses totalling 6000 ms, and the 79 unused
  // injected failures are never consumed.
  EXPECT_EQ(pf::falhas_consumidas(), 21u);  // 21 attempts, 20 waits
  EXPECT_EQ(espera.pausas().size(), 20u);
  EXPECT_EQ(espera.total(), std::chrono::milliseconds(6000));
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  // The final error keeps the OS code, so it still classifies as "arquivo-em-uso".
  EXPECT_EQ(codigo_do_erro(r.erro()), "arquivo-em-uso");
  // A failed rename never touches the target, which keeps "velho", and the temporary file is
  // removed.
  EXPECT_EQ(teste::ler(alvo), "velho");
  EXPECT_EQ(nomes(), std::vector<std::string>{"estado.json"});
}

TEST_F(EscritaAtomica, OutraFalhaDeRenomeacaoNaoEspera) {
  const fs::path alvo = pasta / "estado.json";
  // Code 2 is not an in-use code, so the first rename failure is returned at once, with no pause
  // and no retry.
  pf::injetar_falha(pf::OpArquivo::Renomear, 2, 100);
  auto r = escrever_atomico(alvo, "novo");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(pf::falhas_consumidas(), 1u);
  EXPECT_EQ(codigo_do_erro(r.erro()), "sistema");
  // The target was never created and the temporary was removed, so the folder is empty.
  EXPECT_TRUE(nomes().empty());
}

TEST_F(EscritaAtomica, SemExtensaoEPastaAusente) {
  // A target without an extension still gets a temporary name and is written.
  ASSERT_TRUE(escrever_atomico(pasta / "trava", "1").ok());
  EXPECT_EQ(teste::ler(pasta / "trava"), "1");
  auto r = escrever_atomico(pasta / "nao" / "existe.json", "1");
  ASSERT_FALSE(r.ok());
  // A missing parent folder fails at the OS level; the code may be 3 or 2 depending on the
  // platform.
  EXPECT_TRUE(r.erro().texto.ends_with("(os error 3)") || r.erro().texto.ends_with("(os error 2)"));
}

TEST_F(EscritaAtomica, CriarPasta) {
  ASSERT_TRUE(criar_pasta(pasta / "a" / "b" / "c").ok());
  // Creating a folder that already exists succeeds, while creating one under a regular file fails.
  ASSERT_TRUE(criar_pasta(pasta / "a" / "b").ok());
  EXPECT_TRUE(fs::is_directory(pasta / "a" / "b" / "c"));
  teste::gravar(pasta / "arquivo", "x");
  EXPECT_FALSE(criar_pasta(pasta / "arquivo" / "sub").ok());
}

}  // namespace
}  // namespace lirno
