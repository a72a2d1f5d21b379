// Tests: the real launcher program, run without a display in a temporary profile: the
// version query, the command-line uninstall flows of an unconfigured build, a start that
// cannot open windows, and the uninstaller that moves out of the install folder, uninstalls
// from there and removes its copy after its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "nucleo/base/configuracao.hpp"
#include "src/programa/desinstalacao.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/programa/execucao.hpp"

namespace lirno::programa {
namespace {

namespace fs = std::filesystem;
using Ambiente = std::map<std::string, std::string>;

const fs::path kPrograma = LIRNO_PROGRAMA;
const fs::path kProgramaTeste = LIRNO_PROGRAMA_TESTE;
const std::string kSemAplicacao =
    "falha ao iniciar o launcher: o contexto da aplicação falhou durante a criação\n";

// A profile of its own, with no display: LOCALAPPDATA, APPDATA and the rest given, or
// (com_variaveis false) only HOME and the XDG folders, for the program to complete.
struct Perfil {
  teste::PastaTemporaria raiz;
  fs::path runtime = raiz / "runtime";
  Ambiente ambiente;

  explicit Perfil(bool com_variaveis = true) {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ambiente = {{"HOME", (raiz / "perfil").string()},
                {"LIRNO_REGISTRO", (raiz / "registro").string()},
                {"XDG_RUNTIME_DIR", runtime.string()},
                {"PATH", "/usr/bin:/bin"}};
    if (com_variaveis) {
      ambiente["LOCALAPPDATA"] = (raiz / "local").string();
      ambiente["APPDATA"] = (raiz / "roaming").string();
      ambiente["USERPROFILE"] = (raiz / "perfil").string();
    }
  }
  // Where the launcher is installed: LOCALAPPDATA, else what the program derives from HOME.
  fs::path instalado() const {
    const fs::path local = ambiente.contains("LOCALAPPDATA") ? fs::path(ambiente.at("LOCALAPPDATA"))
                                                             : raiz / "perfil" / ".local" / "share";
    return local / "Lirno Launcher" / "lnlauncher-app.exe";
  }
  bool runtime_vazio() const { return fs::is_empty(runtime); }
};

bool build_configurado() { return montar_configuracao(textos_embutidos()).has_value(); }

TEST(Programa, Versao) {
  Perfil p;
  const fs::path arquivo = p.raiz / "versao.txt";
  auto r = teste::executar(kPrograma, {"--versao", arquivo.string()}, p.ambiente);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(teste::ler(arquivo), "1.0.0");
  EXPECT_EQ(fs::file_size(arquivo), 5u);
  // An older, longer content is replaced, not overwritten in part.
  teste::gravar(arquivo, "9.99.999 e mais");
  EXPECT_EQ(teste::executar(kPrograma, {"--versao", arquivo.string()}, p.ambiente).codigo, 0);
  EXPECT_EQ(teste::ler(arquivo), "1.0.0");
  // No environment at all: the version needs no configuration.
  EXPECT_EQ(teste::executar(kPrograma, {"--versao", arquivo.string()}, {}).codigo, 0);

  r = teste::executar(kPrograma, {"--versao", p.raiz.caminho().string()}, p.ambiente);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(teste::executar(kPrograma, {"--versao", (p.raiz / "nao-ha" / "v").string()}, p.ambiente)
                .codigo,
            1);

  // With one more argument it is no version query: the start goes on to the windows.
  const fs::path outro = p.raiz / "outro.txt";
  r = teste::executar(kPrograma, {"--versao", outro.string(), "--bandeja"}, p.ambiente);
  EXPECT_EQ(r.codigo, 101);
  EXPECT_EQ(r.erro, kSemAplicacao);
  EXPECT_FALSE(fs::exists(outro));
}

TEST(Programa, FluxosSemConfiguracao) {
  if (build_configurado()) GTEST_SKIP() << "this build carries the maker's configuration";
  Perfil p;
  const std::string caixa = "Lirno Launcher: " + std::string(kTextoNaoDesinstalou) + "\n";
  auto r = teste::executar(kPrograma, {"--desinstalar-app", "editor"}, p.ambiente);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.erro, caixa);
  r = teste::executar(kPrograma, {"--desinstalar-app", "editor", "--silencioso"}, p.ambiente);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.erro, "");
  // A display that cannot be opened: the line on standard error, never a wait.
  Ambiente sem_tela = p.ambiente;
  sem_tela["WAYLAND_DISPLAY"] = (p.raiz / "sem-servidor").string();
  r = teste::executar(kPrograma, {"--desinstalar-app", "editor"}, sem_tela);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.erro.find(caixa), std::string::npos) << r.erro;

  r = teste::executar(kPrograma, {"--remover-programas"}, p.ambiente);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.erro, "");
  // Run from outside the install folder, the program is an installer: the silent install
  // needs no service.
  r = teste::executar(kPrograma, {"--silencioso"}, p.ambiente);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.erro, "");
  EXPECT_TRUE(fs::exists(p.instalado()));
  // Not exactly the flow's arguments: an ordinary start.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--remover-programas", "--bandeja"},
        std::vector<std::string>{"--desinstalar-app", "Editor"}, std::vector<std::string>{}}) {
    r = teste::executar(kPrograma, args, p.ambiente);
    EXPECT_EQ(r.codigo, 101) << ::testing::PrintToString(args);
    EXPECT_EQ(r.erro, kSemAplicacao);
  }
}

TEST(Programa, DesinstaladorSaiDaPastaERemoveACopia) {
  struct Caso {
    const char* nome;
    bool com_variaveis;
    std::vector<std::string> args;
    bool desinstala;
  };
  // Silent, the copy uninstalls the launcher and ends with an exit code; with the page, the
  // copy's start cannot open its window. Either way the copy takes itself away.
  const Caso casos[] = {
      {"silencioso", true, {"--desinstalar", "--silencioso"}, true},
      {"pagina, variaveis vindas do HOME", false, {"--desinstalar"}, false},
  };
  for (const Caso& c : casos) {
    Perfil p(c.com_variaveis);
    const fs::path instalado = p.instalado();
    fs::create_directories(instalado.parent_path());
    fs::copy_file(kProgramaTeste, instalado);
    const auto r = teste::executar(instalado, c.args, p.ambiente);
    EXPECT_EQ(r.codigo, 0) << c.nome << ": " << r.erro;
    EXPECT_TRUE(teste::ate_que([&] { return p.runtime_vazio(); })) << c.nome;
    if (c.desinstala)
      EXPECT_FALSE(fs::exists(instalado.parent_path())) << c.nome;
    else
      EXPECT_TRUE(teste::ler(instalado) == teste::ler(kProgramaTeste)) << c.nome;
  }
}

}  // namespace
}  // namespace lirno::programa
