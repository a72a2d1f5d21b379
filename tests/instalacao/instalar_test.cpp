// Tests: the launcher's self-install into a temporary profile: the stage reports, the
// copied executable, the exact registry values, the Start-menu shortcut read back by
// lnkinfo, the copy's retries with injected Windows codes, and a swap's leftovers.
#include "nucleo/instalacao/instalar.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "nucleo/instalacao/registro_launcher.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apoio/registro_teste.hpp"
#include "tests/instalacao/perfil.hpp"

namespace lirno::instalacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using pf::ValorRegistro;
using teste::Etapas;

// The six (stage, percent) reports of a complete install, in order. The failure tests compare
// against leading parts of this list, such as {"copiando", 8} alone when the copy fails, to show
// exactly where the flow stopped.
const Etapas kEtapasCompletas = {{"copiando", 8}, {"copiando", 55}, {"atalhos", 60},
                                 {"atalhos", 80}, {"registro", 85}, {"registro", 100}};

// The dump keys keys by these exact strings, so the two literals must join with no separator. The
// full key ends in "Uninstall\\Lirno Launcher".
constexpr const char* kDesinstalar =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "Lirno Launcher";
// The brand key holds the raw executable path in "Caminho", while the Uninstall entry holds quoted
// forms of it.
constexpr const char* kMarca = "Software\\Lirno\\Lirno Launcher";
// The protocol root. Two subkeys hang below it, and the no-protocol test erases all three key
// paths from the expected dump.
constexpr const char* kProtocolo = "Software\\Classes\\lirno-launcher";

// The fixture reuses the profile: `origem` holds the 5,000-byte source, `locais` and `instalado`
// give where it lands, `registro` is the user hive, and `progresso` appends each report to
// `etapas`.
class Instalar : public teste::PerfilDoLauncher {
 protected:
  // Runs the flow with the fixture's own members, so every expectation below is read from those
  // same members.
  ResultadoInstalacao<void> instalar() {
    return instalar_launcher(origem, locais, registro, progresso);
  }

  // Everything a complete install leaves in the hive, in the order it is written.
  teste::ConteudoDoRegistro registro_esperado() const {
    // Quoted, because the Uninstall and protocol values take the quoted path. EstimatedSize is 4
    // because the profile's source is 5,000 bytes, and 5000 / 1024 rounded down is 4.
    const std::string exe = "\"" + instalado.string() + "\"";
    // The folder appears quoted in InstallLocation but bare as the brand key's default value.
    const std::string pasta = locais.pasta.string();
    // A map from key path to an ordered list of (name, value). The reinstall test edits `.back()`
    // of the Uninstall list, so EstimatedSize has to stay last there.
    return {
        {kDesinstalar,
         {{"DisplayName", ValorRegistro::sz("Lirno Launcher")},
          {"DisplayIcon", ValorRegistro::sz(exe)},
          {"DisplayVersion", ValorRegistro::sz("1.0.0")},
          {"Publisher", ValorRegistro::sz("Lirno")},
          {"InstallLocation", ValorRegistro::sz("\"" + pasta + "\"")},
          {"UninstallString", ValorRegistro::sz(exe + " --desinstalar")},
          {"QuietUninstallString", ValorRegistro::sz(exe + " --desinstalar --silencioso")},
          {"NoModify", ValorRegistro::dword(1)},
          {"NoRepair", ValorRegistro::dword(1)},
          {"EstimatedSize", ValorRegistro::dword(4)}}},
        {kMarca,
         {{"Caminho", ValorRegistro::sz(instalado.string())},
          {"Versao", ValorRegistro::sz("1.0.0")},
          {"Capacidades", ValorRegistro::sz("atualizar-app")},
          {"", ValorRegistro::sz(pasta)}}},
        {kProtocolo,
         {{"URL Protocol", ValorRegistro::sz("")},
          {"", ValorRegistro::sz("URL:Lirno Launcher protocol")}}},
        {std::string(kProtocolo) + "\\DefaultIcon", {{"", ValorRegistro::sz(exe + ",0")}}},
        {std::string(kProtocolo) + "\\shell\\open\\command",
         {{"", ValorRegistro::sz(exe + " \"%1\"")}}},
    };
  }
};

// One install into a clean profile, checking every output it has: reports, bytes, mode, temp file,
// hive and shortcut.
TEST_F(Instalar, InstalacaoCompleta) {
  ASSERT_TRUE(instalar().ok());
  EXPECT_EQ(etapas, kEtapasCompletas);
  EXPECT_EQ(teste::ler(instalado), conteudo_da_origem);
  // The profile marked the source 0755, and the copy must also carry the owner's execute bit.
  EXPECT_EQ(fs::status(instalado).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // After success no temporary copy is left. The next line pins its name, which the retry tests
  // use as their fault filter.
  EXPECT_FALSE(fs::exists(copia_temporaria(locais)));
  EXPECT_EQ(copia_temporaria(locais), locais.pasta / "lnlauncher-app.novo");
  // The fake clock records one pause per retry, so an empty list means the first attempt
  // succeeded.
  EXPECT_TRUE(tempo.pausas().empty()) << "the first copy went through";

  // The dump is compared in full. `descrever` prints it on a mismatch.
  const auto conteudo = teste::despejar(registro);
  EXPECT_EQ(conteudo, registro_esperado()) << teste::descrever(conteudo);

  // The shortcut is built from the profile's roaming folder, in a "Lirno" subfolder of Programs.
  const fs::path atalho = atalho_menu_iniciar(locais);
  EXPECT_EQ(atalho, ambiente.raiz() / "roaming" / "Microsoft" / "Windows" / "Start Menu" /
                        "Programs" / "Lirno" / "Lirno Launcher.lnk");
  // The written .lnk is parsed back, so the test checks its fields rather than just its existence.
  auto campos = teste::ler_com_lnkinfo(atalho);
  ASSERT_TRUE(campos) << "lnkinfo must read the Start-menu shortcut";
  EXPECT_EQ((*campos)["Local path"], instalado.string());
  EXPECT_EQ((*campos)["Description"], "Lirno Launcher");
  EXPECT_EQ((*campos)["Working directory"], locais.pasta.string());
  // The shortcut carries no arguments and no separate icon location, only the target, the
  // description and the working directory.
  EXPECT_FALSE(campos->contains("Command line arguments"));
  EXPECT_FALSE(campos->contains("Icon location"));
  EXPECT_FALSE(fs::exists(atalho_area_de_trabalho(locais))) << "no desktop shortcut here";
}

// A second install rewrites every value in its table and restores changed ones, such as
// DisplayVersion going back to "1.0.0". It leaves other names in the same keys alone.
TEST_F(Instalar, ReinstalacaoSubstituiERegravaGuardandoOAlheio) {
  // The first install lays down the full table.
  ASSERT_TRUE(instalar().ok());
  // What a later launcher or the user left: changed values, values of its own, a larger
  // executable.
  ASSERT_TRUE(registro
                  .escrever_valor(pf::Colmeia::HKCU, kDesinstalar, "DisplayVersion",
                                  ValorRegistro::sz("0.9.0"))
                  .ok());
  // A name the install does not write, which must survive the reinstall.
  ASSERT_TRUE(
      registro
          .escrever_valor(pf::Colmeia::HKCU, kDesinstalar, "Comments", ValorRegistro::sz("mantido"))
          .ok());
  // The same kind of foreign value, but in the brand key.
  ASSERT_TRUE(
      registro
          .escrever_valor(pf::Colmeia::HKCU, kMarca, "BandejaApresentada", ValorRegistro::dword(1))
          .ok());
  // The old executable is larger than the new source. The read at `118` then proves the file was
  // replaced, leaving no 9,000-byte tail behind.
  teste::gravar(instalado, std::string(9000, 'v'));
  // The new source is 1,023 bytes, which changes the EstimatedSize the reinstall writes.
  teste::gravar(origem, std::string(1023, 'n'));
  // Cleared so that only the second run's reports are compared.
  etapas.clear();

  ASSERT_TRUE(instalar().ok());
  EXPECT_EQ(etapas, kEtapasCompletas);
  EXPECT_EQ(teste::ler(instalado), std::string(1023, 'n'));
  auto esperado = registro_esperado();
  esperado[kDesinstalar].back().second = ValorRegistro::dword(0) /* 1,023 bytes: 0 KiB */;
  // Values outside the table stay where they were written.
  esperado[kDesinstalar].emplace_back("Comments", ValorRegistro::sz("mantido"));
  // Foreign values come after the table's values in the dump, in the order they were written.
  esperado[kMarca].emplace_back("BandejaApresentada", ValorRegistro::dword(1));
  const auto conteudo = teste::despejar(registro);
  EXPECT_EQ(conteudo, esperado) << teste::descrever(conteudo);
}

// After a successful copy, the executable's swap leftovers are removed: ".old", ".new",
// ".rejeitado" and ".lixo-N". Unrelated names stay.
TEST_F(Instalar, SobrasDeUmaTrocaSaemDepoisDaCopia) {
  // A confirmed swap's ".old" waits for the next normal start; a reinstall in between must
  // not leave it to roll this install back.
  for (const char* nome : {"lnlauncher-app.exe.old", "lnlauncher-app.exe.new",
                           "lnlauncher-app.exe.rejeitado", "lnlauncher-app.exe.lixo-17"})
    teste::gravar(locais.pasta / nome, "velho");
  // A leftover can be a directory with content, and it goes too.
  fs::create_directories(locais.pasta / "lnlauncher-app.exe.lixo-3");
  teste::gravar(locais.pasta / "lnlauncher-app.exe.lixo-3" / "dentro", "x");
  // These two stay. The match is on the executable's own name, so even "outro.exe.old" is kept.
  teste::gravar(locais.pasta / "leia-me.txt", "fica");
  teste::gravar(locais.pasta / "outro.exe.old", "fica");

  ASSERT_TRUE(instalar().ok());
  // The listing is sorted because `directory_iterator` gives no fixed order.
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(locais.pasta))
    nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes,
            (std::vector<std::string>{"leia-me.txt", "lnlauncher-app.exe", "outro.exe.old"}));
}

// If the copy fails after all its attempts, the leftovers are not touched, so ".old" is still
// there after the failed install.
TEST_F(Instalar, SobrasFicamQuandoACopiaFalha) {
  teste::gravar(locais.pasta / "lnlauncher-app.exe.old", "velho");
  // The injection takes an operation, a Windows code, a number of failures and a name filter. Here
  // the rename fails on every attempt.
  pf::injetar_falha(pf::OpArquivo::Renomear, 32, kTentativasDeCopia, "lnlauncher-app.exe");
  ASSERT_FALSE(instalar().ok());
  EXPECT_TRUE(fs::exists(locais.pasta / "lnlauncher-app.exe.old"));
}

// Drives the copy's retry loop with injected codes, either on the final rename or on the copy to
// the temporary name.
TEST_F(Instalar, CopiaEmUsoOuFalhaApos8Tentativas) {
  struct Caso {
    const char* nome;
    pf::OpArquivo op_arquivo;
    bool na_copia;  // the copy to the temporary name fails, not the rename
    std::uint32_t codigo;
    // How many consecutive times the injected operation fails before it passes.
    unsigned falhas;
    // `std::nullopt` means the install is expected to succeed.
    std::optional<ErroInstalacao::Tipo> esperado;
  };
  // Codes 32 and 5 map to EmUso, whether they hit the rename or the temporary copy. Codes 33 and
  // 112 map to Outro. Eight failures exhaust the attempts, while seven let the eighth attempt
  // through.
  const Caso casos[] = {
      {"renomear em uso (32)", pf::OpArquivo::Renomear, false, 32, 8, ErroInstalacao::Tipo::EmUso},
      {"renomear negado (5)", pf::OpArquivo::Renomear, false, 5, 8, ErroInstalacao::Tipo::EmUso},
      {"copia em uso (32)", pf::OpArquivo::Renomear, true, 32, 8, ErroInstalacao::Tipo::EmUso},
      {"trava (33) nao eh em uso", pf::OpArquivo::Renomear, false, 33, 8,
       ErroInstalacao::Tipo::Outro},
      {"disco cheio (112)", pf::OpArquivo::Renomear, true, 112, 8, ErroInstalacao::Tipo::Outro},
      {"sete falhas e a oitava passa", pf::OpArquivo::Renomear, false, 32, 7, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case gets its own folder and its own hive, so one case's files and values cannot leak
    // into the next.
    const LocaisDoLauncher l = locais_em(c.nome);
    pf::Registro reg = registro_em(c.nome);
    // The fake clock's pause list grows across the loop, so only the pauses made after this point
    // are counted.
    const std::size_t pausas_antes = tempo.pausas().size();
    Etapas e;
    Progresso p = [&](std::string_view etapa, std::uint8_t pct) { e.emplace_back(etapa, pct); };
    if (c.na_copia)
      pf::injetar_falha_troca(pf::OpArquivoTroca::Copiar, c.codigo, c.falhas,
                              "lnlauncher-app.novo");
    else
      pf::injetar_falha(c.op_arquivo, c.codigo, c.falhas, "lnlauncher-app.exe");
    auto r = instalar_launcher(origem, l, reg, p);
    // Both fault tables are cleared right after the call, whichever one was used, so the checks
    // and the next case run without faults.
    pf::limpar_falhas();
    pf::limpar_falhas_troca();

    // Exactly one 250 ms pause per injected failure: eight for the failing cases, seven before the
    // passing one.
    EXPECT_EQ(pausas_desde(pausas_antes), std::vector<std::chrono::milliseconds>(c.falhas, 250ms));
    // The temporary copy is removed on success and on failure alike.
    EXPECT_FALSE(fs::exists(l.pasta / "lnlauncher-app.novo")) << "the temporary copy is gone";
    if (!c.esperado) {
      EXPECT_TRUE(r.ok());
      EXPECT_EQ(teste::ler(l.pasta / "lnlauncher-app.exe"), conteudo_da_origem);
      EXPECT_EQ(e, kEtapasCompletas);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, *c.esperado);
    // For Outro, the text carries the injected code, for example "(os error 112)". The EmUso text
    // is not checked.
    if (*c.esperado == ErroInstalacao::Tipo::Outro) {
      EXPECT_NE(r.erro().texto.find("(os error " + std::to_string(c.codigo) + ")"),
                std::string::npos)
          << r.erro().texto;
    }
    // A failed copy leaves nothing behind: no executable, no registry values and no shortcut.
    EXPECT_EQ(e, (Etapas{{"copiando", 8}})) << "the stages stop where the flow stopped";
    EXPECT_FALSE(fs::exists(l.pasta / "lnlauncher-app.exe"));
    EXPECT_TRUE(teste::despejar(reg).empty()) << "nothing written yet";
    EXPECT_FALSE(fs::exists(atalho_menu_iniciar(l)));
  }
}

// A failure after the copy stops the flow where it is, and nothing already done is rolled back.
TEST_F(Instalar, FalhasDepoisDaCopiaParamOndeEstao) {
  struct Caso {
    const char* nome;
    std::function<void()> injetar;
    Etapas etapas;
    const char* escrito;  // a value already written, or nullptr
    const char* ausente;  // a value that must not have been written, or nullptr
  };
  // "atalhos 60" was sent but "80" was not, so the shortcut step was running. `ate_registro` stops
  // at "registro 85".
  const Etapas ate_atalhos = {{"copiando", 8}, {"copiando", 55}, {"atalhos", 60}};
  const Etapas ate_registro = {
      {"copiando", 8}, {"copiando", 55}, {"atalhos", 60}, {"atalhos", 80}, {"registro", 85}};
  // A failed shortcut write means no registry value at all. A failed Publisher write keeps the
  // earlier DisplayVersion but no brand key. A failed Caminho write keeps the whole Uninstall
  // entry. Failing to create "shell\\open" keeps the protocol's own values.
  const std::vector<Caso> casos = {
      {"atalho", [] { pf::injetar_falha(pf::OpArquivo::Escrever, 112, 1, ".lnk"); }, ate_atalhos,
       nullptr, "DisplayName"},
      {"entrada, no meio",
       [] { pf::injetar_falha_registro(pf::OpRegistro::EscreverValor, 112, 1, "\\Publisher"); },
       ate_registro, "DisplayVersion", "Caminho"},
      {"chave da marca",
       [] { pf::injetar_falha_registro(pf::OpRegistro::EscreverValor, 5, 1, "\\Caminho"); },
       ate_registro, "EstimatedSize", "URL Protocol"},
      {"protocolo",
       [] { pf::injetar_falha_registro(pf::OpRegistro::CriarChave, 5, 1, "shell\\open"); },
       ate_registro, "URL Protocol", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const LocaisDoLauncher l = locais_em(c.nome);
    pf::Registro reg = registro_em(c.nome);
    Etapas e;
    Progresso p = [&](std::string_view etapa, std::uint8_t pct) { e.emplace_back(etapa, pct); };
    c.injetar();
    auto r = instalar_launcher(origem, l, reg, p);
    pf::limpar_falhas();
    pf::limpar_falhas_registro();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, ErroInstalacao::Tipo::Outro);
    // Every failure after the copy is Outro and carries an OS code in its text.
    EXPECT_NE(r.erro().texto.find("(os error"), std::string::npos) << r.erro().texto;
    EXPECT_EQ(e, c.etapas);
    EXPECT_TRUE(fs::exists(l.pasta / "lnlauncher-app.exe")) << "nothing is undone";
    // The check works on the printed dump, where a value appears as two spaces, its name and " =".
    std::string todos = teste::descrever(teste::despejar(reg));
    if (c.escrito) {
      EXPECT_NE(todos.find(std::string("  ") + c.escrito + " ="), std::string::npos) << todos;
    }
    if (c.ausente) {
      EXPECT_EQ(todos.find(std::string("  ") + c.ausente + " ="), std::string::npos) << todos;
    }
  }
}

// Without the protocol, nothing is created under Software\\Classes, not even that parent key. The
// stages and every other value stay the same.
TEST_F(Instalar, SemProtocoloNadaSobSoftwareClasses) {
  locais.registrar_protocolo = false;
  ASSERT_TRUE(instalar().ok());
  EXPECT_EQ(etapas, kEtapasCompletas);
  EXPECT_FALSE(registro.chave_existe(pf::Colmeia::HKCU, "Software\\Classes"));
  auto esperado = registro_esperado();
  esperado.erase(kProtocolo);
  esperado.erase(std::string(kProtocolo) + "\\DefaultIcon");
  esperado.erase(std::string(kProtocolo) + "\\shell\\open\\command");
  EXPECT_EQ(teste::despejar(registro), esperado) << "the brand key still gets its default value";
}

// Failing to create the folder with code 5 gives Outro, even though the copy treats 5 as in use.
// The flow stops after the first report, before any copy.
TEST_F(Instalar, PastaQueNaoPodeSerCriada) {
  pf::injetar_falha(pf::OpArquivo::CriarPasta, 5, 1, "Lirno Launcher");
  auto r = instalar();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, ErroInstalacao::Tipo::Outro) << "only the copy tells in-use apart";
  EXPECT_NE(r.erro().texto.find("(os error 5)"), std::string::npos);
  EXPECT_EQ(etapas, (Etapas{{"copiando", 8}}));
}

// Rounds down: 1,023 bytes gives 0, 1,024 gives 1, and 6,143 gives 5. The same file is rewritten
// for each case, and a missing file gives 0.
TEST(TamanhoEmKb, ArredondaParaBaixo) {
  teste::PastaTemporaria t;
  const std::pair<std::size_t, std::uint32_t> casos[] = {
      {0, 0}, {1023, 0}, {1024, 1}, {5 * 1024 + 1023, 5}};
  for (const auto& [bytes, kib] : casos) {
    teste::gravar(t / "f", std::string(bytes, 'x'));
    EXPECT_EQ(tamanho_em_kb(t / "f"), kib) << bytes;
  }
  EXPECT_EQ(tamanho_em_kb(t / "nada"), 0u);
}

}  // namespace
}  // namespace lirno::instalacao
