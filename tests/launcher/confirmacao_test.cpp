// Tests: the new process's confirmation and the start-up check of a swap.
#include "nucleo/launcher/confirmacao.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::launcher {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

// 32 lowercase hex characters. The cases vary its length, letter case and alphabet to show that
// only this exact form is accepted.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// The pending marker must hold token ":" version, where a trailing line ending is tolerated. Both
// parts must equal the arguments exactly, and any mismatch yields ok(false) rather than an error.
TEST(ConfirmarTroca, SoOTokenEAVersaoDaMarcaPendente) {
  struct Caso {
    const char* nome;
    std::optional<std::string> pendente;  // none: no marker
    std::string versao;
    std::string token;
    bool aceita;
  };
  const std::vector<Caso> casos = {
      {"confere", kToken + ":1.2.0", "1.2.0", kToken, true},
      {"marca com fim de linha", kToken + ":1.2.0\r\n", "1.2.0", kToken, true},
      {"token de 31", kToken.substr(1) + ":1.2.0", "1.2.0", kToken.substr(1), false},
      {"maiusculas", "0123456789ABCDEF0123456789ABCDEF:1.2.0", "1.2.0",
       "0123456789ABCDEF0123456789ABCDEF", false},
      {"letra fora", "g123456789abcdef0123456789abcdef:1.2.0", "1.2.0",
       "g123456789abcdef0123456789abcdef", false},
      {"outro token", kToken + ":1.2.0", "1.2.0", std::string(32, 'a'), false},
      {"outra versao", kToken + ":1.2.0", "1.2.1", kToken, false},
      {"sem marca", std::nullopt, "1.2.0", kToken, false},
      {"marca que nao eh texto", kToken + ":1.2.0\xff", "1.2.0\xff", kToken, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria t;
    if (c.pendente) teste::gravar(t / "launcher-troca-pendente", *c.pendente);
    // The last argument is the running build's version, and that is what gets written to
    // launcher-pronto.
    auto r = confirmar_troca(t.caminho(), c.versao, c.token, "1.0.7");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.aceita);
    // The pending marker is removed only on acceptance. On a mismatch it stays, and it is never
    // created where there was none.
    EXPECT_EQ(fs::exists(t / "launcher-troca-pendente"), c.pendente && !c.aceita);
    // The confirmation carries the running version, not the one announced.
    if (c.aceita)
      EXPECT_EQ(teste::ler(t / "launcher-pronto"), "1.0.7");
    else
      EXPECT_FALSE(fs::exists(t / "launcher-pronto"));
    // Neither outcome leaves the .novo file in the folder.
    EXPECT_FALSE(fs::exists(t / "launcher-pronto.novo"));
  }
}

// Each case fails one step with access denied: creating the folder, writing the .novo file, or
// renaming to launcher-pronto. Each must return a `Sistema` error holding that code's text, and
// leave no launcher-pronto.
TEST(ConfirmarTroca, FalhasDoSistema) {
  const std::vector<std::pair<const char*, std::function<void()>>> casos = {
      {"pasta", [] { pf::injetar_falha(pf::OpArquivo::CriarPasta, pf::codigo::kAcessoNegado); }},
      {"escrita",
       [] { pf::injetar_falha(pf::OpArquivo::Escrever, pf::codigo::kAcessoNegado, 1, ".novo"); }},
      {"renomeio",
       [] { pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kAcessoNegado, 1, "pronto"); }},
  };
  for (const auto& [nome, injetar] : casos) {
    SCOPED_TRACE(nome);
    teste::PastaTemporaria t;
    teste::gravar(t / "launcher-troca-pendente", kToken + ":1.2.0");
    injetar();
    auto r = confirmar_troca(t.caminho(), "1.2.0", kToken, "1.2.0");
    // Failures are cleared before any ASSERT, because an ASSERT returns from the test and would
    // leave the injection active for the next case.
    pf::limpar_falhas();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema,
                             pf::erro_de_codigo_windows(pf::codigo::kAcessoNegado).texto()));
    EXPECT_FALSE(fs::exists(t / "launcher-pronto"));
  }
}

// The constructor places an executable holding "novo". The destructor clears both kinds of
// injected failure, so a test that stops early does not pass them on.
class Partida : public ::testing::Test {
 protected:
  Partida() {
    fs::create_directories(pasta);
    teste::gravar(exe, "novo");
  }
  ~Partida() override {
    pf::limpar_falhas();
    pf::limpar_falhas_troca();
  }
  // Runs the start-up check with the given embedded version. In these tests it returns true only
  // when it put the old executable back.
  Resultado<bool> verificar(const std::string& versao = "1.2.0") {
    return verificar_troca_na_partida(exe, versao, estado);
  }
  // Sorted, so comparisons do not depend on directory order.
  std::vector<std::string> nomes() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }

  teste::PastaTemporaria t;
  const fs::path pasta = t / "Lirno Launcher";
  const fs::path exe = pasta / "lnlauncher-app.exe";
  const fs::path old = pasta / "lnlauncher-app.exe.old";
  const fs::path rejeitado = pasta / "lnlauncher-app.exe.rejeitado";
  // `estado` sits outside `pasta`, so `nomes` never lists the markers.
  const fs::path estado = t / "Estado";
};

// With no .old, only leftovers are removed: .new, .rejeitado (here a folder with contents), and
// files or folders named with this executable's name plus ".lixo-". The match is case sensitive
// and tied to this name, so "LIXO-1" and "outro.exe.lixo-1" stay.
TEST_F(Partida, SemOldSoLimpa) {
  teste::gravar(pasta / "lnlauncher-app.exe.new", "n");
  fs::create_directories(rejeitado / "dentro");
  teste::gravar(pasta / "lnlauncher-app.exe.lixo-123", "l");
  fs::create_directories(pasta / "lnlauncher-app.exe.lixo-pasta");
  teste::gravar(pasta / "lnlauncher-app.exe.LIXO-1", "outra letra");
  teste::gravar(pasta / "outro.exe.lixo-1", "outro");
  auto r = verificar();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_EQ(nomes(), (std::vector<std::string>{"lnlauncher-app.exe", "lnlauncher-app.exe.LIXO-1",
                                               "outro.exe.lixo-1"}));
  // Cleaning alone writes no tried marker.
  EXPECT_FALSE(fs::exists(estado / "launcher-tentado"));
}

// The markers as a swap leaves them when the old process dies after the new build's
// confirmation: "launcher-tentado" holds the catalog's version (written before the new build
// started) and "launcher-pronto" the version built into the build that confirmed. Only a
// build of the announced version keeps its place at its next start.
TEST_F(Partida, SoOBuildAnunciadoEConfirmadoFica) {
  struct Caso {
    const char* nome;
    std::optional<std::string> catalogo;  // none: no tried marker
    std::string embutida;
    bool volta;
  };
  const std::vector<Caso> casos = {
      {"versao anunciada", "1.2.0", "1.2.0", false},
      {"build de outra versao", "1.2.0", "9.9.9", true},
      {"sem marca de tentado", std::nullopt, "1.2.0", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case rebuilds the markers and both executables, because a roll-back in the previous
    // case moved them.
    fs::remove_all(estado);
    fs::create_directories(estado);
    fs::remove(rejeitado);
    teste::gravar(exe, "novo");
    teste::gravar(old, "velho");
    const std::string anunciada = c.catalogo.value_or("1.2.0");
    // Marked before confirming, in the order a swap writes them.
    if (c.catalogo) marcar_tentado(estado, *c.catalogo);
    teste::gravar(estado / "launcher-troca-pendente", kToken + ":" + anunciada);
    // Confirming with the embedded version writes it to launcher-pronto, which is what the check
    // then compares.
    auto confirmou = confirmar_troca(estado, anunciada, kToken, c.embutida);
    ASSERT_TRUE(confirmou.ok() && *confirmou);

    // The same embedded version is passed as the running build's.
    auto r = verificar(c.embutida);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.volta);
    // On a roll-back, the old content returns to the executable's name and the new one moves to
    // .rejeitado. The tried marker is then rewritten with the embedded version.
    if (c.volta) {
      EXPECT_EQ(teste::ler(exe), "velho");
      EXPECT_EQ(teste::ler(rejeitado), "novo");
      EXPECT_FALSE(fs::exists(old));
      EXPECT_EQ(teste::ler(estado / "launcher-tentado"), c.embutida);
    } else {
      // When the new build is kept, only the executable is left and the tried marker is unchanged.
      EXPECT_EQ(nomes(), std::vector<std::string>{"lnlauncher-app.exe"});
      EXPECT_EQ(teste::ler(exe), "novo");
      EXPECT_EQ(teste::ler(estado / "launcher-tentado"), "1.2.0");
    }
  }
}

// With .old present, a missing launcher-pronto or one naming another version (1.1.0 against 1.2.0)
// means a roll-back. An existing .rejeitado is replaced.
TEST_F(Partida, TrocaNuncaConfirmadaVolta) {
  for (const std::optional<std::string>& pronto :
       {std::optional<std::string>(), std::optional<std::string>("1.1.0")}) {
    SCOPED_TRACE(pronto.value_or("sem launcher-pronto"));
    teste::gravar(exe, "novo");
    teste::gravar(old, "velho");
    teste::gravar(rejeitado, "de uma vez antes");
    fs::remove(estado / "launcher-pronto");
    if (pronto) teste::gravar(estado / "launcher-pronto", *pronto);
    auto r = verificar();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(*r);
    EXPECT_EQ(teste::ler(exe), "velho");
    EXPECT_EQ(teste::ler(rejeitado), "novo");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(teste::ler(estado / "launcher-tentado"), "1.2.0");
  }
}

TEST_F(Partida, OldQueEhOProprioExecutavelSoSai) {
  // A swap that ended between giving the installed file its second name and putting the
  // new one in place: the running launcher is the old one; nothing to roll back.
  ASSERT_EQ(::link(exe.c_str(), old.c_str()), 0);
  auto r = verificar();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  // Only the .old name is removed, and no tried marker is written.
  EXPECT_EQ(nomes(), std::vector<std::string>{"lnlauncher-app.exe"});
  EXPECT_FALSE(fs::exists(estado / "launcher-tentado"));
}

// First, a failure of the `Ligar` step with the in-use code is reported as "arquivo-em-uso". Both
// files stay where they were, and no .rejeitado appears.
TEST_F(Partida, FalhasDaVoltaDeixamOExecutavelNoLugar) {
  teste::gravar(old, "velho");
  pf::injetar_falha_troca(pf::OpArquivoTroca::Ligar, pf::codigo::kEmUso);
  auto r = verificar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(codigo_do_erro(r.erro()), "arquivo-em-uso");
  EXPECT_EQ(teste::ler(exe), "novo");
  EXPECT_EQ(teste::ler(old), "velho");
  EXPECT_FALSE(fs::exists(rejeitado));
  EXPECT_EQ(teste::ler(estado / "launcher-tentado"), "1.2.0");  // marked before the renames

  // Then renaming the executable fails with access denied, which gives a `Sistema` error while
  // both files keep their names.
  pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kAcessoNegado, 1, exe.string());
  r = verificar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(),
            Erro(TipoErro::Sistema, pf::erro_de_codigo_windows(pf::codigo::kAcessoNegado).texto()));
  EXPECT_EQ(teste::ler(exe), "novo");
  EXPECT_EQ(teste::ler(old), "velho");
  EXPECT_FALSE(fs::exists(rejeitado));
}

// While another holder owns the lock, the check changes no file, returns false and writes no
// marker. Once the lock is released, the same files lead to a roll-back.
TEST_F(Partida, NadaMudaEnquantoOutraTrocaSegueATrava) {
  teste::gravar(old, "velho");
  teste::gravar(pasta / "lnlauncher-app.exe.new", "copia");
  // An ok result with an empty optional means the lock is held elsewhere; a value means it was
  // taken.
  auto trava = TravaDeTroca::tentar(estado);
  ASSERT_TRUE(trava.ok() && trava->has_value());
  auto r = verificar();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_EQ(nomes(), (std::vector<std::string>{"lnlauncher-app.exe", "lnlauncher-app.exe.new",
                                               "lnlauncher-app.exe.old"}));
  EXPECT_FALSE(fs::exists(estado / "launcher-tentado"));
  trava->reset();
  r = verificar();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
}

}  // namespace
}  // namespace lirno::launcher
