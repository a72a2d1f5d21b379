// Tests: when the swap task runs a swap and what it answers, and the relaunch.
#include "nucleo/autoatualizacao/tarefa.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "nucleo/autoatualizacao/reabrir.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/autoatualizacao/cenario.hpp"

namespace lirno::autoatualizacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using teste::CenarioDeTroca;
using Preparo = ResultadoDe<std::optional<launcher::LauncherPreparado>, ErroComando>;

// A task over the scenario's installed launcher, recording what it asks of the service.
struct Tarefa {
  explicit Tarefa(CenarioDeTroca& c) : cenario(c) {
    porta.executavel = c.instalado;
    porta.pid = static_cast<std::uint32_t>(pf::pid_atual());
    porta.preparar_troca = [this]() -> Preparo {
      ++preparos;
      return preparo();
    };
    porta.registrar_falha = [this](const Erro& e) { falhas.push_back(e); };
    porta.encerrar_aplicacao = [this] { ++encerramentos; };
  }
  // The staged launcher, as the service hands it over.
  Preparo preparado(const std::string& sha256) {
    return std::optional(
        launcher::LauncherPreparado{cenario.novo, "1.2.0", sha256, cenario.pasta_estado});
  }

  CenarioDeTroca& cenario;
  PortaDaTroca porta;
  std::function<Preparo()> preparo = [] { return Preparo(std::nullopt); };
  int preparos = 0;
  int encerramentos = 0;
  std::vector<Erro> falhas;
};

class TarefaTroca : public ::testing::Test {
 protected:
  TarefaTroca() {
    c.semear_registro();
    c.preparar("antigo", "novo", "1.2.0");
    teste::gravar(c.pasta_estado / "launcher-troca-ultima.txt", "troca anterior\n");
  }
  CenarioDeTroca c;
  Tarefa t{c};
};

TEST_F(TarefaTroca, NaoTrocaQuandoNadaPedeATroca) {
  struct Caso {
    const char* nome;
    std::function<void(Tarefa&)> ajustar;
    ResultadoDe<bool, ErroComando> resposta;
    int preparos;
  };
  const std::vector<Caso> casos = {
      {"nada preparado", [](Tarefa&) {}, false, 1},
      {"processo da passagem",
       [](Tarefa& x) {
         x.porta.argumentos = {"--bandeja", "--pos-atualizacao", "1.2.0", "t"};
       },
       false, 0},
      {"executavel desconhecido", [](Tarefa& x) { x.porta.executavel.clear(); },
       ErroComando{"sistema", {}}, 0},
      {"fora da pasta de instalacao",
       [](Tarefa& x) {
         teste::gravar(x.cenario.raiz / "outra" / "lnlauncher-app.exe", "x");
         x.porta.executavel = x.cenario.raiz / "outra" / "lnlauncher-app.exe";
       },
       false, 0},
      {"sem locais do launcher", [](Tarefa& x) { x.cenario.definir_variavel("APPDATA", ""); },
       ErroComando{"sistema", {}}, 0},
      {"erro do preparo",
       [](Tarefa& x) { x.preparo = [] {
                         return Preparo(ErroComando{"sem-internet", {}});
                       }; },
       ErroComando{"sem-internet", {}}, 1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Tarefa x(c);
    caso.ajustar(x);
    auto r = tarefa_troca_launcher(x.porta, false);
    ASSERT_EQ(r.ok(), caso.resposta.ok());
    if (r.ok())
      EXPECT_EQ(*r, *caso.resposta);
    else
      EXPECT_EQ(r.erro(), caso.resposta.erro());
    EXPECT_EQ(x.preparos, caso.preparos);
    EXPECT_TRUE(x.falhas.empty());
    EXPECT_EQ(x.encerramentos, 0);
    // Nothing was written to the swap log.
    EXPECT_EQ(c.log(), std::vector<std::string>{"troca anterior"});
    c.definir_variavel("APPDATA", (c.raiz / "roaming").string());
  }
}

TEST_F(TarefaTroca, UmaTrocaPorVez) {
  std::promise<void> dentro;
  std::promise<void> soltar;
  auto solto = soltar.get_future().share();
  t.preparo = [&]() -> Preparo {
    dentro.set_value();
    solto.wait();
    return Preparo(std::nullopt);
  };
  auto primeira =
      std::async(std::launch::async, [&] { return tarefa_troca_launcher(t.porta, false); });
  dentro.get_future().wait();
  // While the first runs, a second answers false at once and touches nothing.
  Tarefa outra(c);
  auto r = tarefa_troca_launcher(outra.porta, false);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_EQ(outra.preparos, 0);
  soltar.set_value();
  auto r1 = primeira.get();
  ASSERT_TRUE(r1.ok());
  EXPECT_FALSE(*r1);
  // Once it ended, the next call runs again.
  Tarefa depois(c);
  EXPECT_TRUE(tarefa_troca_launcher(depois.porta, false).ok());
  EXPECT_EQ(depois.preparos, 1);
}

TEST_F(TarefaTroca, FalhasERecuosSaoRegistrados) {
  teste::TempoFalso tempo;
  // A staged file that changed after it was checked: an error, recorded as it is.
  t.preparo = [&] { return t.preparado(calcular_sha256("outro")); };
  auto r = tarefa_troca_launcher(t.porta, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"sistema", {}}));
  ASSERT_EQ(t.falhas.size(), 1u);
  EXPECT_EQ(t.falhas[0], Erro(TipoErro::Sistema, std::string(kTextoMudou)));

  // A new launcher that cannot start: undone, recorded as a system error with the reason.
  Tarefa x(c);
  x.preparo = [&] { return x.preparado(calcular_sha256("novo")); };
  pf::injetar_falha_filho(pf::OpFilho::Iniciar, pf::codigo::kAcessoNegado);
  r = tarefa_troca_launcher(x.porta, true);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  ASSERT_EQ(x.falhas.size(), 1u);
  EXPECT_EQ(x.falhas[0],
            Erro(TipoErro::Sistema,
                 "não abriu: Sistema(\"" + pf::erro_de_codigo_windows(5).texto() + "\")"));
  EXPECT_EQ(x.encerramentos, 0);
  EXPECT_EQ(teste::ler(c.instalado), "antigo");
}

TEST(Reabrir, ExecutavelPastaEAusente) {
  teste::PastaTemporaria t;
  // An executable is started without arguments.
  teste::gravar(t / "launcher",
                "#!/bin/sh\necho \"$#\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.n\"\n");
  fs::permissions(t / "launcher", fs::perms::owner_all);
  ASSERT_TRUE(reabrir_launcher(t / "launcher").ok());
  // A folder (an application bundle) goes to the program "open" with "-n" and the folder.
  fs::create_directories(t / "bin");
  fs::create_directories(t / "Lirno.app");
  teste::gravar(
      t / "bin" / "open",
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && /bin/mv \"$0.tmp\" \"$0.args\"\n");
  fs::permissions(t / "bin" / "open", fs::perms::owner_all);
  const std::string path_antes = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (t / "bin").c_str(), 1);
  auto r = reabrir_launcher(t / "Lirno.app");
  ::setenv("PATH", path_antes.c_str(), 1);
  ASSERT_TRUE(r.ok());
  // A path that does not exist is not a folder: its start fails.
  auto ausente = reabrir_launcher(t / "nada");
  ASSERT_FALSE(ausente.ok());
  EXPECT_EQ(ausente.erro(), Erro(TipoErro::Sistema, "No such file or directory (os error 2)"));

  // The stand-ins write under a temporary name and rename, so a file that exists is whole.
  ASSERT_TRUE(teste::ate_que(
      [&] { return fs::exists(t / "launcher.n") && fs::exists(t / "bin" / "open.args"); }));
  EXPECT_EQ(teste::ler(t / "launcher.n"), "0\n");
  EXPECT_EQ(teste::ler(t / "bin" / "open.args"), "-n\n" + (t / "Lirno.app").string() + "\n");
}

}  // namespace
}  // namespace lirno::autoatualizacao
