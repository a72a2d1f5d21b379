// Tests: the installer page's tasks: their "etapa" events in order, their answers as page
// codes, the app removal through the stub service, and one task at a time.
#include "nucleo/instalacao/tarefas.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "nucleo/instalacao/atalhos.hpp"
#include "nucleo/servico/fachada.hpp"
#include "plataforma/executavel.hpp"
#include "tests/instalacao/perfil.hpp"

namespace lirno::instalacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

// The removal of every app as the command layer hands it over: the service's
// remover_todos with its view dropped.
RemoverTodos remocao_por(servico::Fachada& fachada) {
  // A successful removal becomes an empty success. A failure hands the service's ErroComando over
  // unchanged.
  return [&fachada]() -> ResultadoDe<void, ErroComando> {
    auto r = fachada.remover_todos();
    if (r.ok()) return {};
    return r.erro();
  };
}

// `contexto` builds the task's context from the profile's locations, its source as the executable,
// and its hive. `emitir` records each stage as JSON.
class Tarefas : public teste::PerfilDoLauncher {
 protected:
  ContextoDaTarefa contexto() const { return {locais, origem, registro}; }

  std::vector<std::string> eventos;
  EmitirEtapa emitir = [this](const Etapa& e) { eventos.push_back(json_da_etapa(e)); };
};

// Keys come in a fixed order, "etapa" then "pct", with no spaces. A percent of 0 is still written.
TEST(Etapa, JsonCompactoNaOrdem) {
  EXPECT_EQ(json_da_etapa({"copiando", 55}), R"({"etapa":"copiando","pct":55})");
  EXPECT_EQ(json_da_etapa({"registro", 100}), R"({"etapa":"registro","pct":100})");
  EXPECT_EQ(json_da_etapa({"atalhos", 0}), R"({"etapa":"atalhos","pct":0})");
}

// The task forwards the install flow's six reports as JSON before it answers, and clears the
// one-task flag when it is done.
TEST_F(Tarefas, InstalacaoManda6EtapasDepoisResponde) {
  auto r = tarefa_instalar_launcher(contexto(), emitir);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(eventos, (std::vector<std::string>{
                         R"({"etapa":"copiando","pct":8})", R"({"etapa":"copiando","pct":55})",
                         R"({"etapa":"atalhos","pct":60})", R"({"etapa":"atalhos","pct":80})",
                         R"({"etapa":"registro","pct":85})", R"({"etapa":"registro","pct":100})"}));
  EXPECT_EQ(teste::ler(instalado), conteudo_da_origem);
  EXPECT_FALSE(tarefa_em_andamento()) << "the flag is free again";
}

// Eight rename failures with code 32 exhaust the copy and answer the page code "em-uso" with no
// ids, after the single "copiando 8" event.
TEST_F(Tarefas, CopiaBloqueadaRespondeEmUsoDepoisDeUmEvento) {
  pf::injetar_falha(pf::OpArquivo::Renomear, 32, 8, "lnlauncher-app.exe");
  auto r = tarefa_instalar_launcher(contexto(), emitir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"em-uso", {}}));
  EXPECT_EQ(eventos, (std::vector<std::string>{R"({"etapa":"copiando","pct":8})"}));
}

// Missing locations or an empty executable path answer "sistema" before any event, and the install
// folder is never created.
TEST_F(Tarefas, SemLocaisOuSemExecutavelRespondeSistemaSemEventos) {
  ContextoDaTarefa sem_locais = contexto();
  sem_locais.locais.reset();
  ContextoDaTarefa sem_exe = contexto();
  sem_exe.executavel.clear();
  EXPECT_EQ(tarefa_instalar_launcher(sem_locais, emitir).erro(), (ErroComando{"sistema", {}}));
  EXPECT_EQ(tarefa_instalar_launcher(sem_exe, emitir).erro(), (ErroComando{"sistema", {}}));
  EXPECT_EQ(tarefa_desinstalar_launcher(sem_locais, {}, emitir).erro(),
            (ErroComando{"sistema", {}}));
  EXPECT_TRUE(eventos.empty());
  EXPECT_FALSE(fs::exists(locais.pasta));
}

// With no removal function, the uninstall has no "programas" stage. Its six events run from
// "atalhos 10" to "registro 100", and the folder is gone afterwards.
TEST_F(Tarefas, DesinstalacaoSemProgramasNaoTemEtapaProgramas) {
  ASSERT_TRUE(tarefa_instalar_launcher(contexto(), emitir).ok());
  eventos.clear();
  ASSERT_TRUE(tarefa_desinstalar_launcher(contexto(), {}, emitir).ok());
  EXPECT_EQ(eventos, (std::vector<std::string>{
                         R"({"etapa":"atalhos","pct":10})", R"({"etapa":"atalhos","pct":30})",
                         R"({"etapa":"arquivos","pct":65})", R"({"etapa":"arquivos","pct":85})",
                         R"({"etapa":"registro","pct":90})", R"({"etapa":"registro","pct":100})"}));
  EXPECT_FALSE(fs::exists(locais.pasta));
}

TEST_F(Tarefas, RemocaoDosProgramasPeloServico) {
  // The stub service answers "nao-configurado": not an app in use, so "sistema".
  servico::NaoConfigurado stub;
  // Installed first so the uninstall has something to remove.
  ASSERT_TRUE(tarefa_instalar_launcher(contexto(), emitir).ok());
  eventos.clear();
  auto r = tarefa_desinstalar_launcher(contexto(), remocao_por(stub), emitir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"sistema", {}}));
  // The refusal comes after "programas 35". The shortcuts were already handled, but the executable
  // stays.
  EXPECT_EQ(eventos, (std::vector<std::string>{R"({"etapa":"atalhos","pct":10})",
                                               R"({"etapa":"atalhos","pct":30})",
                                               R"({"etapa":"programas","pct":35})"}));
  EXPECT_TRUE(fs::exists(instalado));

  // An app in use: "programas-abertos", its ids dropped.
  eventos.clear();
  // The service's own "em-uso" becomes "programas-abertos", and the app ids it named are dropped.
  RemoverTodos app_aberto = []() -> ResultadoDe<void, ErroComando> {
    return ErroComando{"em-uso", {"meu-editor"}};
  };
  r = tarefa_desinstalar_launcher(contexto(), app_aberto, emitir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"programas-abertos", {}}));
  EXPECT_EQ(eventos.back(), R"({"etapa":"programas","pct":35})");

  eventos.clear();
  unsigned chamadas = 0;
  // On success the removal runs once. This gives eight events, and the fourth, "programas 60",
  // sits between the shortcuts and the files.
  RemoverTodos removidos = [&]() -> ResultadoDe<void, ErroComando> {
    ++chamadas;
    return {};
  };
  ASSERT_TRUE(tarefa_desinstalar_launcher(contexto(), removidos, emitir).ok());
  EXPECT_EQ(chamadas, 1u);
  EXPECT_EQ(eventos.size(), 8u);
  EXPECT_EQ(eventos[3], R"({"etapa":"programas","pct":60})");
  EXPECT_FALSE(fs::exists(instalado));
}

// Only an empty code counts as success and only "em-uso" means an open app. Any other code becomes
// Outro carrying that code as its text.
TEST(RemoverTodosOsProgramas, CodigosDoServico) {
  auto com = [](std::string_view codigo) {
    return remover_todos_os_programas([codigo]() -> ResultadoDe<void, ErroComando> {
      if (codigo.empty()) return {};
      return ErroComando{codigo, {"a1"}};
    });
  };
  EXPECT_TRUE(com("").ok());
  EXPECT_EQ(com("em-uso").erro(), ErroInstalacao::programas_abertos());
  EXPECT_EQ(com("nao-configurado").erro(), ErroInstalacao::outro("nao-configurado"));
  EXPECT_EQ(com("arquivo-em-uso").erro(), ErroInstalacao::outro("arquivo-em-uso"))
      << "only the service's own in-use code means an open app";
}

TEST_F(Tarefas, UmaTarefaPorVez) {
  // A second task asked while the first runs (here from inside its first event) answers at
  // once and touches nothing, not even its own install folder.
  const LocaisDoLauncher outros = locais_em("segunda");
  std::vector<std::string> eventos_da_segunda;
  std::optional<ResultadoDaTarefa> segunda, terceira;
  // Only the first report of the first task starts the other two. Once `segunda` is set, later
  // reports just record their JSON.
  EmitirEtapa primeira = [&](const Etapa& e) {
    eventos.push_back(json_da_etapa(e));
    if (segunda) return;
    EXPECT_TRUE(tarefa_em_andamento());
    ContextoDaTarefa c{outros, origem, registro_em("segunda")};
    segunda = tarefa_instalar_launcher(
        c, [&](const Etapa& x) { eventos_da_segunda.push_back(json_da_etapa(x)); });
    // The uninstall is refused too, and its emitter fails the test if it is ever called.
    terceira = tarefa_desinstalar_launcher(ContextoDaTarefa{outros, origem, registro_em("segunda")},
                                           {}, [&](const Etapa&) { ADD_FAILURE(); });
  };
  ASSERT_TRUE(tarefa_instalar_launcher(contexto(), primeira).ok());
  ASSERT_TRUE(segunda && terceira);
  EXPECT_EQ(segunda->erro(), (ErroComando{"sistema", {}}));
  EXPECT_EQ(terceira->erro(), (ErroComando{"sistema", {}}));
  EXPECT_TRUE(eventos_da_segunda.empty());
  // The refused install did not even create the shortcut's folder.
  EXPECT_FALSE(fs::exists(outros.pasta));
  EXPECT_FALSE(fs::exists(atalho_menu_iniciar(outros).parent_path()));
  EXPECT_EQ(eventos.size(), 6u) << "the first task ran to its end";
  EXPECT_FALSE(tarefa_em_andamento());

  // And from another thread, while the first is held inside its stage report.
  std::promise<void> dentro, solta;
  // The thread's uninstall holds inside its first report, "atalhos 10", until `solta` is set.
  // While it waits, the main thread's install must be refused.
  std::thread t([&] {
    (void)tarefa_desinstalar_launcher(contexto(), {}, [&](const Etapa& e) {
      if (e.etapa == "atalhos" && e.pct == 10) {
        dentro.set_value();
        solta.get_future().wait();
      }
    });
  });
  // Waits until the thread is inside its report, so the flag is surely taken.
  dentro.get_future().wait();
  auto paralela = tarefa_instalar_launcher(contexto(), emitir);
  // Released only after the parallel call has returned. `join` then waits for the uninstall to
  // finish.
  solta.set_value();
  t.join();
  ASSERT_FALSE(paralela.ok());
  EXPECT_EQ(paralela.erro(), (ErroComando{"sistema", {}}));
  EXPECT_FALSE(fs::exists(locais.pasta)) << "the uninstall ran; the parallel install did not";
}

// An emitter that throws does not stop the install, and a null emitter is also accepted.
TEST_F(Tarefas, EmissorQueFalhaNaoParaOFluxo) {
  EmitirEtapa quebrado = [](const Etapa&) { throw std::runtime_error("janela fechada"); };
  ASSERT_TRUE(tarefa_instalar_launcher(contexto(), quebrado).ok());
  EXPECT_EQ(teste::ler(instalado), conteudo_da_origem);
  ASSERT_TRUE(tarefa_instalar_launcher(contexto(), nullptr).ok()) << "no sender at all";
}

// The process context takes its locations from the environment, the executable from the running
// process, and the hive's root from the user registry. With APPDATA empty there are no locations,
// and the emitter-only overload answers "sistema" without any event.
TEST_F(Tarefas, ContextoDoProcesso) {
  const ContextoDaTarefa c = contexto_do_processo();
  ASSERT_TRUE(c.locais);
  EXPECT_EQ(c.locais->pasta, locais.pasta);
  EXPECT_EQ(c.executavel, pf::caminho_do_executavel());
  EXPECT_EQ(c.registro.raiz(), registro.raiz());
  ambiente.definir("APPDATA", "");
  EXPECT_FALSE(contexto_do_processo().locais);
  EXPECT_EQ(tarefa_instalar_launcher(emitir).erro(), (ErroComando{"sistema", {}}));
  EXPECT_TRUE(eventos.empty());
}

}  // namespace
}  // namespace lirno::instalacao
