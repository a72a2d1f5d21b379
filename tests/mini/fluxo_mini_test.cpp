// Tests: the mini flow's states and end with a fake service and ports the test drives by
// hand (the worker and the window's creation run when the test says so), over the command
// layer's own context: the state the flow writes is the one "mini_estado" reads, and its
// end goes through the command layer's close and exit.
#include "src/mini/fluxo_mini.hpp"

#include <gtest/gtest.h>

#include "src/comandos/contexto.hpp"
#include "tests/apoio/fachada_programavel.hpp"

namespace lirno::mini {
namespace {

using comandos::EstadoMini;
using comandos::kSemEstagio;
using servico::EstagioMini;
using servico::FimMini;

struct Cena {
  std::shared_ptr<teste::FachadaProgramavel> fachada =
      std::make_shared<teste::FachadaProgramavel>();
  bool janela = false;
  std::vector<std::function<void()>> threads;
  std::vector<std::function<void(bool)>> pedidos_de_janela;
  std::vector<std::string> passos;
  autoatualizacao::BarreiraDeSaida barreira;
  std::shared_ptr<comandos::Contexto> contexto = comandos::criar_contexto(montagem());
  FluxoMini fluxo{contexto->mini, portas()};

  comandos::Montagem montagem() {
    comandos::Montagem m;
    m.fachada = fachada;
    m.barreira = &barreira;
    m.shell.fechar_janela_mini = [this] { passos.push_back("fechar-janela"); };
    m.shell.pedir_saida = [this](int c) {
      passos.push_back("sair:" + std::to_string(c));
      return true;
    };
    return m;
  }
  PortasDoMini portas() {
    PortasDoMini p;
    p.janela_existe = [this] { return janela; };
    p.pedir_janela = [this](std::function<void(bool)> pronta) {
      passos.push_back("pedir-janela");
      pedidos_de_janela.push_back(std::move(pronta));
    };
    p.fechar = [this] { comandos::fechar_mini(*contexto); };
    p.iniciar_thread = [this](std::function<void()> f) { threads.push_back(std::move(f)); };
    p.dormir = [this](std::chrono::milliseconds d) {
      passos.push_back("dormir:" + std::to_string(d.count()));
    };
    return p;
  }
  void rodar_worker() {
    ASSERT_FALSE(threads.empty());
    auto f = std::move(threads.front());
    threads.erase(threads.begin());
    f();
  }
  void com_fim(FimMini fim) {
    fachada->f_atualizar_e_abrir = [this, fim](const std::string&, std::chrono::milliseconds espera,
                                               const std::function<void(EstagioMini)>& estagio) {
      passos.push_back("servico:" + std::to_string(espera.count()));
      // What the page polls meanwhile.
      EXPECT_EQ(contexto->mini.copia().estagio, 0);
      EXPECT_FALSE(contexto->mini.copia().fim);
      estagio(EstagioMini::Atualizando);
      EXPECT_EQ(contexto->mini.copia().estagio, 1);
      estagio(EstagioMini::Abrindo);
      return fim;
    };
  }
  void com_linhas() {
    fachada->f_visao = [](bool) -> servico::ResultadoComando<servico::Visao> {
      servico::Visao v;
      v.linhas.resize(2);
      v.linhas[0].id = "lnquadro";
      v.linhas[0].nome = "LN Quadro";
      v.linhas[1].id = "lntarso";
      v.linhas[1].nome = "LN Tarso";
      return v;
    };
  }
};

TEST(FluxoMini, AntesDeQualquerFluxo) {
  Cena c;
  EXPECT_EQ(c.contexto->mini.copia(), (EstadoMini{"", kSemEstagio, std::nullopt}));
  EXPECT_FALSE(c.contexto->mini.ocupado());
}

TEST(FluxoMini, AtualizadoFechaSozinhoESaiQuandoIniciouNaPartida) {
  Cena c;
  c.janela = true;  // the set-up hook made it
  c.com_linhas();
  c.com_fim(FimMini{FimMini::Atualizado{}});
  c.fluxo.iniciar(c.fachada, "lntarso", true);
  EXPECT_TRUE(c.contexto->mini.ocupado());
  EXPECT_TRUE(c.pedidos_de_janela.empty());
  EXPECT_EQ(c.contexto->mini.copia(), (EstadoMini{"lntarso", 0, std::nullopt}));
  c.rodar_worker();
  EXPECT_EQ(c.contexto->mini.copia(), (EstadoMini{"LN Tarso", 2, FimMini{FimMini::Atualizado{}}}));
  EXPECT_EQ(c.passos,
            (std::vector<std::string>{"servico:120000", "dormir:1200", "fechar-janela", "sair:0"}));
  // The exit went through the swap's barrier, which stays closed.
  EXPECT_TRUE(c.barreira.fechada());
  EXPECT_FALSE(c.contexto->mini.ocupado());
}

TEST(FluxoMini, OutrosDesfechosEsperamOFechar) {
  const FimMini fins[] = {FimMini{FimMini::NaoFechou{}}, FimMini{FimMini::SemVersaoNova{true}},
                          FimMini{FimMini::Falhou{"hash", "motivo", false}}};
  for (const auto& fim : fins) {
    Cena c;
    c.janela = true;
    c.com_fim(fim);
    c.fluxo.iniciar(c.fachada, "lntarso", false);
    c.rodar_worker();
    // A failed view leaves the id as the name.
    EXPECT_EQ(c.contexto->mini.copia(), (EstadoMini{"lntarso", 2, fim}));
    EXPECT_EQ(c.passos, (std::vector<std::string>{"servico:120000"}));
    EXPECT_TRUE(c.contexto->mini.ocupado());
    // A second request while the outcome shows is ignored.
    c.fluxo.iniciar(c.fachada, "lnquadro", false);
    EXPECT_TRUE(c.threads.empty());
    EXPECT_EQ(c.contexto->mini.copia().nome, "lntarso");
    // "Fechar": handed over from a second launch, the launcher keeps running.
    EXPECT_TRUE(comandos::fechar_mini(*c.contexto, comandos::FechamentoDoMini::SoComFim));
    EXPECT_EQ(c.passos, (std::vector<std::string>{"servico:120000", "fechar-janela"}));
    EXPECT_FALSE(c.contexto->mini.ocupado());
    // The state keeps the last flow's values until the next starts; then it is accepted.
    EXPECT_EQ(c.contexto->mini.copia().fim, fim);
    c.fluxo.iniciar(c.fachada, "lnquadro", false);
    EXPECT_EQ(c.contexto->mini.copia(), (EstadoMini{"lnquadro", 0, std::nullopt}));
    EXPECT_EQ(c.threads.size(), 1u);
  }
}

TEST(FluxoMini, EstagioForaDaTabelaGuardadoComoVeio) {
  Cena c;
  c.janela = true;
  c.fachada->f_atualizar_e_abrir = [](const std::string&, std::chrono::milliseconds,
                                      const std::function<void(EstagioMini)>& estagio) {
    estagio(static_cast<EstagioMini>(7));
    return FimMini{FimMini::NaoFechou{}};
  };
  c.fluxo.iniciar(c.fachada, "lntarso", false);
  c.rodar_worker();
  EXPECT_EQ(c.contexto->mini.copia().estagio, 7);
}

// Handed over while the launcher runs: the window is asked for on the main thread. When it
// cannot be made, the flow still runs, and ends by itself once its outcome is in.
TEST(FluxoMini, SemJanelaOFluxoTerminaEAceitaOProximo) {
  for (bool janela_antes_do_fim : {true, false}) {
    Cena c;
    c.com_fim(FimMini{FimMini::Falhou{"sem-internet", "", true}});
    c.fluxo.iniciar(c.fachada, "lntarso", false);
    ASSERT_EQ(c.pedidos_de_janela.size(), 1u);
    if (janela_antes_do_fim) {
      c.pedidos_de_janela[0](false);
      c.rodar_worker();
    } else {
      c.rodar_worker();
      EXPECT_TRUE(c.contexto->mini.ocupado());
      c.pedidos_de_janela[0](false);
    }
    EXPECT_FALSE(c.contexto->mini.ocupado()) << janela_antes_do_fim;
    EXPECT_EQ(std::count(c.passos.begin(), c.passos.end(), "fechar-janela"), 1);
    EXPECT_EQ(std::count(c.passos.begin(), c.passos.end(), "sair:0"), 0);
    c.fluxo.iniciar(c.fachada, "lnquadro", false);
    EXPECT_EQ(c.threads.size(), 1u) << "the next request is accepted";
  }
  // A window that stands changes nothing: the flow waits for "Fechar".
  Cena c;
  c.com_fim(FimMini{FimMini::NaoFechou{}});
  c.fluxo.iniciar(c.fachada, "lntarso", false);
  c.pedidos_de_janela[0](true);
  c.rodar_worker();
  EXPECT_TRUE(c.contexto->mini.ocupado());
}

}  // namespace
}  // namespace lirno::mini
