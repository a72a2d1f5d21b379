// Tests: stopping processes by their executable, with real helper processes started from
// copies named like the launcher.
#include "plataforma/parada.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include "plataforma/filho.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Launcher-like processes, each started from its own copy of the helper.
class Processos : public ::testing::Test {
 protected:
  // Starts a copy of the helper at `caminho` (relative to the temporary folder).
  void iniciar(const std::string& caminho) {
    const fs::path p = t / caminho;
    fs::create_directories(p.parent_path());
    fs::copy_file(LIRNO_AJUDANTE_PROCESSO, p, fs::copy_options::overwrite_existing);
    auto r = iniciar_filho(p, {});
    ASSERT_TRUE(r.ok()) << caminho;
    processos.emplace(caminho, std::move(*r));
  }
  // Whether the process was stopped (killed) or still runs.
  bool parado(const std::string& caminho) {
    ProcessoFilho& p = processos.at(caminho);
    // The stop waits for the killed processes to end, so one look is enough.
    auto fim = p.consultar();
    return fim.ok() && fim->has_value() && **fim == FimDoProcesso{true, SIGKILL};
  }
  std::map<std::string, bool> situacao() {
    std::map<std::string, bool> r;
    for (auto& [nome, _] : processos) r[nome] = parado(nome);
    return r;
  }
  ~Processos() override {
    for (auto& [_, p] : processos) {
      (void)p.terminar();
      (void)p.aguardar();
    }
  }

  teste::PastaTemporaria t;
  std::map<std::string, ProcessoFilho> processos;
};

constexpr const char* kExe = "Lirno [x]/lnlauncher-app.exe";
constexpr const char* kOld = "Lirno [x]/lnlauncher-app.exe.old";
constexpr const char* kNew = "Lirno [x]/lnlauncher-app.exe.new";
constexpr const char* kOutro = "Lirno [x]/outro.exe";
constexpr const char* kVizinho = "Lirno x/lnlauncher-app.exe";
constexpr const char* kSub = "Lirno [x]/sub/lnlauncher-app.exe";

TEST_F(Processos, CaminhoParaExatamenteUm) {
  for (const char* c : {kExe, kOld, kNew, kOutro, kVizinho, kSub}) iniciar(c);
  parar_executavel(t / kExe);
  EXPECT_EQ(situacao(), (std::map<std::string, bool>{{kExe, true},
                                                     {kOld, false},
                                                     {kNew, false},
                                                     {kOutro, false},
                                                     {kVizinho, false},
                                                     {kSub, false}}));
}

TEST_F(Processos, PastaParaTodosMenosOExcetuado) {
  for (const char* c : {kExe, kOld, kNew, kOutro, kVizinho, kSub}) iniciar(c);
  // The folder given with a detour: it is resolved as the system names executables.
  parar_na_pasta(t / "Lirno x" / ".." / "Lirno [x]", "lnlauncher-app.exe",
                 processos.at(kNew).pid());
  EXPECT_EQ(situacao(), (std::map<std::string, bool>{{kExe, true},
                                                     {kOld, true},
                                                     {kNew, false},
                                                     {kOutro, false},
                                                     {kVizinho, false},
                                                     {kSub, false}}));
}

// Waits (briefly, in real time) until the clock tick after the process's start, so that a
// process started from now on started strictly later.
void depois_do_inicio(pid_t pid) {
  const auto inicio = inicio_do_processo(pid);
  ASSERT_TRUE(inicio);
  const auto fim = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < fim) {
    auto r = iniciar_filho("/bin/true", {});
    ASSERT_TRUE(r.ok());
    const auto agora = inicio_do_processo(r->pid());
    (void)r->aguardar();
    if (agora && *agora > *inicio) return;
    std::this_thread::sleep_for(1ms);
  }
  FAIL() << "the clock tick did not move";
}

TEST_F(Processos, AnterioresParamOsPosterioresFicam) {
  iniciar(kExe);
  iniciar(kOld);
  depois_do_inicio(processos.at(kOld).pid());
  iniciar(kNew);  // the reference: the launcher that starts
  depois_do_inicio(processos.at(kNew).pid());
  iniciar("Lirno [x]/lnlauncher-app.exe.depois");
  parar_na_pasta_anteriores_a(t / "Lirno [x]", "lnlauncher-app.exe", processos.at(kNew).pid());
  EXPECT_EQ(situacao(),
            (std::map<std::string, bool>{{kExe, true},
                                         {kOld, true},
                                         {kNew, false},
                                         {"Lirno [x]/lnlauncher-app.exe.depois", false}}));
  EXPECT_FALSE(inicio_do_processo(-1));
  EXPECT_TRUE(inicio_do_processo(pid_atual()));
}

TEST_F(Processos, ExecutavelSubstituidoAindaEhDaquelePath) {
  iniciar(kExe);
  // The running file is replaced (as a swap does) and then also deleted.
  teste::gravar(t / "substituto", "x");
  fs::rename(t / "substituto", t / kExe);
  EXPECT_EQ(executavel_do_processo(processos.at(kExe).pid()), t / kExe);
  fs::remove(t / kExe);
  EXPECT_EQ(executavel_do_processo(processos.at(kExe).pid()), t / kExe);
  parar_executavel(t / kExe);
  EXPECT_TRUE(parado(kExe));
  EXPECT_EQ(executavel_do_processo(pid_atual()).has_value(), true);
  EXPECT_EQ(executavel_do_processo(-1), std::nullopt);
}

TEST_F(Processos, QuemParaNuncaParaASiMesmo) {
  for (const char* c : {kExe, kOld}) iniciar(c);
  // The stopping process runs from a launcher name of the folder itself.
  const fs::path copia = t / "Lirno [x]" / "lnlauncher-app.exe.parador";
  fs::copy_file(LIRNO_AJUDANTE_PARADA, copia);
  auto p = iniciar_filho(copia, {"pasta", (t / "Lirno [x]").string()});
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p->aguardar(), (FimDoProcesso{false, 0}));
  EXPECT_TRUE(fs::exists(copia.string() + ".vivo"));
  EXPECT_EQ(situacao(), (std::map<std::string, bool>{{kExe, true}, {kOld, true}}));

  auto a_si = iniciar_filho(copia, {"caminho", copia.string()});
  ASSERT_TRUE(a_si.ok());
  EXPECT_EQ(*a_si->aguardar(), (FimDoProcesso{false, 0}));
}

}  // namespace
}  // namespace lirno::plataforma
