// Tests: whole swaps with real processes in a temporary install folder: the task that
// confirms, a new launcher that never confirms, and the start-up check after a swap cut
// short or during one.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "nucleo/autoatualizacao/tarefa.hpp"
#include "nucleo/autoatualizacao/troca.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/relogio.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/autoatualizacao/cenario.hpp"

namespace lirno::autoatualizacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using teste::CenarioDeTroca;

// Waits, in real time, for what another process does; false after the limit.
bool ate_que(const std::function<bool()>& condicao,
             std::chrono::milliseconds limite = std::chrono::seconds(20)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool log_tem(const CenarioDeTroca& c, const std::string& linha) {
  for (const std::string& l : c.log())
    if (l == linha) return true;
  return false;
}

// Starts the installed launcher as a user would (no arguments) and waits for it.
int partida(const CenarioDeTroca& c) {
  auto p = pf::iniciar_filho(c.instalado, {});
  if (!p.ok()) return -1;
  auto fim = p->aguardar();
  return fim.ok() && !fim->por_sinal ? static_cast<int>(fim->codigo) : -1;
}

std::vector<std::string> partidas(const CenarioDeTroca& c) {
  return CenarioDeTroca::linhas(c.pasta_estado / "ajudante-partidas.txt");
}

const std::string kAntigoBytes = CenarioDeTroca::ajudante("1.0.0", "confirmar");

TEST(PontaAPonta, TarefaConfirmadaPeloProcessoNovo) {
  CenarioDeTroca c;
  c.semear_registro();
  const std::string novo = CenarioDeTroca::ajudante("1.2.0", "confirmar");
  TrocaLauncher t = c.preparar(kAntigoBytes, novo, "1.2.0");
  // Another launcher of the install folder runs, under a name a swap leaves behind.
  const fs::path outro = c.pasta_instalacao / "lnlauncher-app.exe.velho";
  CenarioDeTroca::gravar_executavel(outro, CenarioDeTroca::ajudante("0.9.0", "nunca"));
  auto outro_processo = pf::iniciar_filho(outro, {"--pos-atualizacao", "0.9.0", "x"});
  ASSERT_TRUE(outro_processo.ok());

  std::vector<Erro> falhas;
  bool encerrado = false;
  PortaDaTroca porta;
  porta.executavel = c.instalado;
  porta.pid = static_cast<std::uint32_t>(pf::pid_atual());
  porta.preparar_troca =
      [&]() -> ResultadoDe<std::optional<launcher::LauncherPreparado>, ErroComando> {
    return std::optional(launcher::LauncherPreparado{t.novo, t.versao, t.sha256, c.pasta_estado});
  };
  porta.registrar_falha = [&](const Erro& e) { falhas.push_back(e); };
  porta.encerrar_aplicacao = [&] { encerrado = true; };
  porta.espera = 20s;

  auto r = tarefa_troca_launcher(porta, false);

  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_TRUE(encerrado);
  EXPECT_TRUE(falhas.empty());
  ASSERT_FALSE(c.log().empty());
  EXPECT_EQ(c.log().back(), "RESULTADO: trocado e confirmado");
  EXPECT_TRUE(teste::ler(c.instalado) == novo);
  EXPECT_TRUE(teste::ler(c.antigo) == kAntigoBytes);
  EXPECT_EQ(c.estado("launcher-pronto"), "1.2.0");
  EXPECT_FALSE(c.existe_estado("launcher-troca-pendente"));
  // The other instance was stopped before the swap.
  auto fim = outro_processo->aguardar();
  ASSERT_TRUE(fim.ok());
  EXPECT_EQ(*fim, (pf::FimDoProcesso{true, SIGKILL}));
}

TEST(PontaAPonta, NovoQueNuncaConfirmaEhDesfeitoDepoisDaEspera) {
  CenarioDeTroca c;
  TrocaLauncher t = c.preparar(kAntigoBytes, CenarioDeTroca::ajudante("1.2.0", "nunca"), "1.2.0");
  t.espera = 2s;
  const auto inicio = std::chrono::steady_clock::now();
  auto r = trocar_launcher(t);
  const auto levou = std::chrono::steady_clock::now() - inicio;

  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, ResultadoTroca::desfeito("o novo não ficou pronto a tempo"));
  EXPECT_GE(levou, 2s);
  EXPECT_LT(levou, 15s);
  EXPECT_TRUE(teste::ler(c.instalado) == kAntigoBytes);
  EXPECT_FALSE(fs::exists(c.antigo));
  EXPECT_EQ(c.estado("launcher-tentado"), "1.2.0");
  EXPECT_TRUE(launcher::ja_tentado(c.pasta_estado, "1.2.0"));
  EXPECT_FALSE(c.existe_estado("launcher-troca-pendente"));
  const pid_t pid = std::stoi(c.estado("ajudante-pid.txt"));
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  ASSERT_GE(c.log().size(), 2u);
  EXPECT_EQ(c.log()[c.log().size() - 2], "RESULTADO: desfeito (o novo não ficou pronto a tempo)");
}

TEST(PontaAPonta, PartidaDepoisDeUmaTrocaCortadaDesfazERelancaOAntigo) {
  CenarioDeTroca c;
  const std::string novo = CenarioDeTroca::ajudante("1.2.0", "nunca");
  TrocaLauncher t = c.preparar(kAntigoBytes, novo, "1.2.0");
  t.espera = 600s;
  // The old process dies while it waits for the new one's confirmation.
  const pid_t velho = teste::em_processo_filho([&] { return trocar_launcher(t).ok() ? 0 : 1; });
  ASSERT_TRUE(ate_que([&] { return log_tem(c, "6 novo aberto, esperando a confirmação"); }));
  ::kill(velho, SIGKILL);
  EXPECT_EQ(teste::esperar_filho(velho), -1);
  pf::parar_executavel(c.instalado);  // the unconfirmed new one, left without its parent

  // The next start is the unconfirmed new launcher: it puts the old one back and starts it.
  EXPECT_EQ(partida(c), 0);
  ASSERT_TRUE(ate_que([&] { return partidas(c).size() == 2; }));
  EXPECT_EQ(partidas(c), (std::vector<std::string>{"partida 1.2.0 1", "partida 1.0.0 0"}));
  EXPECT_TRUE(teste::ler(c.instalado) == kAntigoBytes);
  EXPECT_FALSE(fs::exists(c.antigo));
  // The restarted old launcher cleared the rejected one at its own start.
  EXPECT_FALSE(fs::exists(launcher::com_sufixo(c.instalado, ".rejeitado")));
  EXPECT_EQ(c.estado("launcher-tentado"), "1.2.0");
}

TEST(PontaAPonta, PartidaDepoisDeUmaTrocaCortadaEntreOsNomesSoLimpa) {
  CenarioDeTroca c;
  TrocaLauncher t =
      c.preparar(kAntigoBytes, CenarioDeTroca::ajudante("1.2.0", "confirmar"), "1.2.0");
  // The old process dies while it retries putting the new one in place.
  const pid_t velho = teste::em_processo_filho([&] {
    pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kEmUso, 8, c.instalado.string());
    pf::definir_espera([](std::chrono::milliseconds) {
      for (;;) ::pause();
    });
    return trocar_launcher(t).ok() ? 0 : 1;
  });
  ASSERT_TRUE(ate_que([&] { return log_tem(c, "4 instalado -> .old feito"); }));
  ::kill(velho, SIGKILL);
  EXPECT_EQ(teste::esperar_filho(velho), -1);
  ASSERT_TRUE(fs::exists(c.antigo));
  ASSERT_TRUE(fs::exists(c.copia));

  // The installed path never stood empty; the start only clears the leftovers.
  EXPECT_EQ(partida(c), 0);
  EXPECT_EQ(partidas(c), std::vector<std::string>{"partida 1.0.0 0"});
  EXPECT_TRUE(teste::ler(c.instalado) == kAntigoBytes);
  EXPECT_FALSE(fs::exists(c.antigo));
  EXPECT_FALSE(fs::exists(c.copia));
}

TEST(PontaAPonta, PartidaDuranteUmaTrocaNaoMudaNada) {
  CenarioDeTroca c;
  const std::string novo = CenarioDeTroca::ajudante("1.2.0", "confirmar");
  // As a running swap leaves things after putting the new one in place.
  CenarioDeTroca::gravar_executavel(c.instalado, novo);
  CenarioDeTroca::gravar_executavel(c.antigo, kAntigoBytes);
  teste::gravar(c.copia, "copia");
  teste::Cano tomada;
  teste::Cano soltar;
  const pid_t troca = teste::em_processo_filho([&] {
    auto trava = launcher::TravaDeTroca::tentar(c.pasta_estado);
    if (!trava.ok() || !trava->has_value()) return 1;
    tomada.escrever('1');
    soltar.ler();
    return 0;
  });
  tomada.fechar_escrita();
  ASSERT_EQ(tomada.ler(), '1');

  EXPECT_EQ(partida(c), 0);
  EXPECT_EQ(partidas(c), std::vector<std::string>{"partida 1.2.0 0"});
  EXPECT_TRUE(teste::ler(c.instalado) == novo);
  EXPECT_TRUE(teste::ler(c.antigo) == kAntigoBytes);
  EXPECT_EQ(teste::ler(c.copia), "copia");
  EXPECT_FALSE(c.existe_estado("launcher-tentado"));

  // Once that swap is gone, the same start rolls back.
  soltar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(troca), 0);
  EXPECT_EQ(partida(c), 0);
  ASSERT_TRUE(ate_que([&] { return partidas(c).size() == 3; }));
  EXPECT_EQ(partidas(c)[1], "partida 1.2.0 1");
  EXPECT_EQ(partidas(c)[2], "partida 1.0.0 0");
  EXPECT_TRUE(teste::ler(c.instalado) == kAntigoBytes);
}

}  // namespace
}  // namespace lirno::autoatualizacao
