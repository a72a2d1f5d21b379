// Tests: the real launcher program's silent install and uninstall, run as a user would run
// a downloaded installer and the Uninstall entry's quiet command, in a temporary profile.
#include <gtest/gtest.h>

#include "nucleo/base/configuracao.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/programa/execucao.hpp"

namespace lirno {
namespace {

namespace fs = std::filesystem;
using plataforma::Colmeia;

const fs::path kPrograma = LIRNO_PROGRAMA;
constexpr const char* kDesinstalar =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno Launcher";

struct Perfil {
  teste::PastaTemporaria raiz;
  std::map<std::string, std::string> ambiente;
  fs::path instalado = raiz / "local" / "Lirno Launcher" / "lnlauncher-app.exe";
  fs::path atalho = raiz / "roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" /
                    "Lirno" / "Lirno Launcher.lnk";
  // The downloaded installer: the program, outside the install folder.
  fs::path instalador = raiz / "Downloads" / "lnlauncher-app.exe";

  Perfil() {
    fs::create_directories(raiz / "runtime");
    fs::permissions(raiz / "runtime", fs::perms::owner_all);
    ambiente = {{"HOME", (raiz / "perfil").string()},
                {"LIRNO_REGISTRO", (raiz / "registro").string()},
                {"XDG_RUNTIME_DIR", (raiz / "runtime").string()},
                {"LOCALAPPDATA", (raiz / "local").string()},
                {"APPDATA", (raiz / "roaming").string()},
                {"USERPROFILE", (raiz / "perfil").string()},
                {"PATH", "/usr/bin:/bin"}};
    fs::create_directories(instalador.parent_path());
    fs::copy_file(kPrograma, instalador);
  }
  plataforma::Registro registro() const { return plataforma::Registro(raiz / "registro"); }
};

TEST(ProgramaInstalacao, InstalaEDesinstalaEmSilencio) {
  Perfil p;
  auto r = teste::executar(p.instalador, {"--silencioso"}, p.ambiente);
  ASSERT_EQ(r.codigo, 0) << r.erro;
  EXPECT_TRUE(teste::ler(p.instalado) == teste::ler(p.instalador));
  EXPECT_TRUE(fs::exists(p.atalho));
  auto quieto = p.registro().ler_valor(Colmeia::HKCU, kDesinstalar, "QuietUninstallString");
  ASSERT_TRUE(quieto.ok());
  EXPECT_EQ(quieto->texto, "\"" + p.instalado.string() + "\" --desinstalar --silencioso");

  // Installing again over it: still 0.
  EXPECT_EQ(teste::executar(p.instalador, {"--silencioso"}, p.ambiente).codigo, 0);

  r = teste::executar(p.instalador, {"--desinstalar", "--silencioso"}, p.ambiente);
  EXPECT_EQ(r.codigo, 0) << r.erro;
  EXPECT_FALSE(fs::exists(p.instalado.parent_path()));
  EXPECT_FALSE(fs::exists(p.atalho));
  EXPECT_FALSE(p.registro().chave_existe(Colmeia::HKCU, kDesinstalar));
  EXPECT_TRUE(fs::exists(p.instalador));
}

TEST(ProgramaInstalacao, DesinstalarComProgramasPassaPeloServico) {
  Perfil p;
  ASSERT_EQ(teste::executar(p.instalador, {"--silencioso"}, p.ambiente).codigo, 0);
  const auto r = teste::executar(p.instalador, {"--desinstalar", "--silencioso", "--com-programas"},
                                 p.ambiente);
  // The stub service answers "nao-configurado"; the real one agrees once it can remove
  // apps. A refusal stops the uninstall before the files, with exit code 1.
  if (!montar_configuracao(textos_embutidos())) {
    EXPECT_EQ(r.codigo, 1) << r.erro;
  }
  if (r.codigo == 0) {
    EXPECT_FALSE(fs::exists(p.instalado));
  } else {
    EXPECT_EQ(r.codigo, 1) << r.erro;
    EXPECT_TRUE(fs::exists(p.instalado));
    EXPECT_FALSE(fs::exists(p.atalho)) << "the shortcuts had gone already";
    EXPECT_TRUE(p.registro().chave_existe(Colmeia::HKCU, kDesinstalar));
  }
}

}  // namespace
}  // namespace lirno
