// Tests: the real launcher program under a display of the test's own: a later launch hands
// its arguments to the running launcher and ends with 0, whether the primary is the test
// itself or another launcher process, which keeps running and shows what it was asked for.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <future>

#include "plataforma/instancia_unica.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/janelas/gui.hpp"
#include "tests/programa/execucao.hpp"

extern char** environ;

namespace lirno::teste {
AmbienteGrafico* AmbienteGrafico::instancia =
    static_cast<AmbienteGrafico*>(::testing::AddGlobalTestEnvironment(new AmbienteGrafico));
}  // namespace lirno::teste

namespace lirno::aplicativo {
namespace {

namespace fs = std::filesystem;
using teste::AmbienteGrafico;

std::map<std::string, std::string> ambiente_atual() {
  std::map<std::string, std::string> a;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string par(*e);
    const auto igual = par.find('=');
    if (igual != std::string::npos) a[par.substr(0, igual)] = par.substr(igual + 1);
  }
  return a;
}

// The program copied to where the installed launcher lives, so that its start is normal.
fs::path instalar_programa() {
  const fs::path pasta = AmbienteGrafico::instancia->raiz() / "local" / "Lirno Launcher";
  fs::create_directories(pasta);
  const fs::path exe = pasta / "lnlauncher-app.exe";
  fs::copy_file(LIRNO_PROGRAMA, exe, fs::copy_options::overwrite_existing);
  return exe;
}

TEST(ProgramaReal, SegundaPartidaEntregaAPrimariaESai) {
  const fs::path exe = instalar_programa();
  auto r = plataforma::InstanciaPrimaria::tentar(AmbienteGrafico::instancia->runtime());
  ASSERT_TRUE(r);
  ASSERT_NE(*r, nullptr);
  auto primaria = std::move(*r);
  auto recebida = std::async(std::launch::async, [&] { return primaria->aguardar(); });

  const auto inicio = std::chrono::steady_clock::now();
  const auto e = teste::executar(exe, {"lirno-launcher://atualizar?app=lntarso"}, ambiente_atual());
  EXPECT_EQ(e.codigo, 0) << e.erro;
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
  ASSERT_EQ(recebida.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto m = recebida.get();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->argumentos,
            (std::vector<std::string>{exe.string(), "lirno-launcher://atualizar?app=lntarso"}));
  EXPECT_EQ(m->pasta, fs::current_path().string());
}

// The installed launcher: its start-up stops older launchers of the install folder, never
// the later launches that hand their requests over to it, however soon they come.
TEST(ProgramaReal, PrimariaContinuaERecebeOsPedidos) {
  const fs::path exe = instalar_programa();
  teste::ProcessoAuxiliar primaria;
  ASSERT_TRUE(primaria.iniciar({exe.string()}));
  const fs::path socket = AmbienteGrafico::instancia->runtime() / plataforma::kArquivoSocketInstancia;
  ASSERT_TRUE(teste::ate_que([&] { return fs::exists(socket); }, std::chrono::seconds(30)));

  const auto ambiente = ambiente_atual();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--atualizar", "lntarso"}, std::vector<std::string>{},
        std::vector<std::string>{"--atualizar-app", "lntarso"}}) {
    const auto e = teste::executar(exe, args, ambiente);
    EXPECT_EQ(e.codigo, 0) << ::testing::PrintToString(args) << e.erro;
    int status = 0;
    EXPECT_EQ(::waitpid(primaria.pid(), &status, WNOHANG), 0) << "the primary keeps running";
  }
  // Give the primary's windows a moment to draw before the picture is taken.
  teste::girar_ate([] { return false; }, std::chrono::milliseconds(1500));
  teste::capturar_tela("shell_programa_mini");
}

}  // namespace
}  // namespace lirno::aplicativo
