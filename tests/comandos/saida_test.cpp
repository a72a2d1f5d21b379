// Tests: the one exit waits while the swap holds the exit barrier, within its limit, and
// then closes the barrier so that no rename starts after it.
#include "src/comandos/saida.hpp"

#include <gtest/gtest.h>

#include "tests/apoio/tempo_falso.hpp"

namespace lirno::comandos {
namespace {

using namespace std::chrono_literals;
using autoatualizacao::BarreiraDeSaida;

struct Registro {
  std::vector<std::string> passos;
  bool entregue = true;
  Saida saida(BarreiraDeSaida& b) {
    return Saida(
        b,
        [this](int c) {
          passos.push_back("pedir " + std::to_string(c));
          return entregue;
        },
        [this](int c) { passos.push_back("encerrar " + std::to_string(c)); });
  }
};

TEST(Saida, LivreSaiNaHora) {
  teste::TempoFalso tempo;
  BarreiraDeSaida b;
  Registro r;
  r.saida(b).sair(0);
  EXPECT_EQ(r.passos, std::vector<std::string>{"pedir 0"});
  EXPECT_TRUE(tempo.pausas().empty());
  EXPECT_TRUE(b.fechada());
  // Once the exit has begun, the swap may not begin a rename.
  EXPECT_FALSE(b.segurar().has_value());
}

TEST(Saida, EsperaATrocaSoltarABarreira) {
  teste::TempoFalso tempo;
  BarreiraDeSaida b;
  Registro r;
  auto guarda = b.segurar();
  ASSERT_TRUE(guarda);
  ASSERT_TRUE(b.segura());
  // The swap ends its renames during the third pause of the exit's wait.
  std::optional<BarreiraDeSaida::Guarda> da_troca(std::move(*guarda));
  tempo.antes_de_cada_pausa([&](std::chrono::milliseconds) {
    EXPECT_TRUE(r.passos.empty()) << "a saída não esperou";
    if (tempo.pausas().size() == 2) {
      r.passos.push_back("troca solta");
      da_troca.reset();
    }
  });
  r.saida(b).sair(0);
  EXPECT_EQ(r.passos, (std::vector<std::string>{"troca solta", "pedir 0"}));
  EXPECT_EQ(tempo.pausas(), (std::vector<std::chrono::milliseconds>{50ms, 50ms, 50ms}));
}

TEST(Saida, BarreiraPresaAlemDoLimiteNaoImpedeASaida) {
  teste::TempoFalso tempo;
  BarreiraDeSaida b;
  Registro r;
  r.entregue = false;
  auto guarda = b.segurar();
  r.saida(b).sair(3);
  EXPECT_EQ(tempo.total(), 15000ms);
  // The loop could not be asked: the process ends at once, with the same code.
  EXPECT_EQ(r.passos, (std::vector<std::string>{"pedir 3", "encerrar 3"}));
  EXPECT_TRUE(b.fechada());
}

}  // namespace
}  // namespace lirno::comandos
