// Tests: "atualizar_launcher" runs the swap task with the tray flag the main window's
// visibility gives, and a confirmed swap ends the process through the one exit; whole
// swaps with real processes played by the swap tests' helper.
#include <gtest/gtest.h>

#include "plataforma/parada.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/autoatualizacao/cenario.hpp"
#include "tests/comandos/mundo.hpp"

namespace lirno::comandos {
namespace {

using namespace std::chrono_literals;
using teste::CenarioDeTroca;
using teste::escrito;
using Preparo = servico::ResultadoComando<std::optional<servico::LauncherPreparado>>;

struct Troca {
  // The in-line executor answers before chamar returns; the exit request only records its code and
  // reports success; visibility is read from the field at call time, and all members are
  // initialized before this body runs.
  explicit Troca(CenarioDeTroca& c) : cenario(c) {
    m.fachada = fachada;
    m.executor = std::make_shared<teste::ExecutorEmLinha>();
    m.barreira = &barreira;
    m.shell.visibilidade_principal = [this] { return visibilidade; };
    m.shell.pedir_saida = [this](int codigo) {
      saidas.push_back(codigo);
      return true;
    };
    m.sistema.localizar_launcher = [] { return localizar_launcher(); };
    // The running executable is the scenario's installed file and the pid is this test process.
    m.sistema.executavel = c.instalado;
    m.sistema.pid = static_cast<std::uint32_t>(plataforma::pid_atual());
  }
  std::string chamar() {
    std::optional<Desfecho> d;
    invocar(criar_contexto(m), {"principal", "principal", true, "atualizar_launcher", {}},
            Resposta([&](Desfecho x) { d = x; }));
    // With no answer the text "sem resposta" makes the comparison fail instead of dereferencing an
    // empty value.
    return d ? escrito(*d) : "sem resposta";
  }

  CenarioDeTroca& cenario;
  std::shared_ptr<teste::FachadaGravadora> fachada = std::make_shared<teste::FachadaGravadora>();
  autoatualizacao::BarreiraDeSaida barreira;
  Montagem m;
  Visibilidade visibilidade = Visibilidade::Visivel;
  std::vector<int> saidas;
};

TEST(AtualizarLauncher, TrocaConfirmadaSaiPelaSaidaUnica) {
  // The new launcher starts in the tray when the main window is out of sight; a window
  // whose visibility cannot be told counts as shown.
  const std::pair<Visibilidade, std::string> casos[] = {
      {Visibilidade::Oculta, " --bandeja"},
      {Visibilidade::Falhou, ""},
  };
  for (const auto& [visibilidade, extra] : casos) {
    CenarioDeTroca c;
    c.semear_registro();
    const std::string novo = CenarioDeTroca::ajudante("1.2.0", "confirmar");
    const auto t = c.preparar(CenarioDeTroca::ajudante("1.0.0", "confirmar"), novo, "1.2.0");
    Troca x(c);
    x.visibilidade = visibilidade;
    x.fachada->preparo = [&] {
      return Preparo(
          std::optional(servico::LauncherPreparado{t.novo, t.versao, t.sha256, c.pasta_estado}));
    };
    teste::TempoFalso tempo(5ms);
    // The fake clock counts every wait except 100 ms ones, which count only once the helper has
    // written ajudante-fim.txt.
    tempo.contar_so_quando([&c](std::chrono::milliseconds d) {
      return d != 100ms || c.existe_estado("ajudante-fim.txt");
    });

    // Together, resolve true, exit code 0, a closed barrier and the installed file now holding the
    // new helper show the swap completed.
    EXPECT_EQ(x.chamar(), "resolve true");
    EXPECT_EQ(x.saidas, std::vector<int>{0});
    EXPECT_TRUE(x.barreira.fechada());
    EXPECT_EQ(x.fachada->chamadas(), std::vector<std::string>{"preparar_troca()"});
    EXPECT_EQ(teste::ler(c.instalado), novo);
    const auto chamadas = CenarioDeTroca::linhas(c.pasta_estado / "ajudante-chamadas.txt");
    ASSERT_EQ(chamadas.size(), 1u);
    // The version, the token, then "--bandeja" only in tray mode.
    const std::string prefixo = "1.2.0: --pos-atualizacao 1.2.0 ";
    ASSERT_TRUE(chamadas[0].starts_with(prefixo)) << chamadas[0];
    // Prefix, a 32-character token, then the extra; for Oculta that is 10 more characters for "
    // --bandeja".
    EXPECT_EQ(chamadas[0].size(), prefixo.size() + 32 + extra.size());
    EXPECT_EQ(chamadas[0].substr(prefixo.size() + 32), extra);
  }
}

TEST(AtualizarLauncher, SemTrocaAResposta) {
  struct Caso {
    const char* nome;
    std::function<void(Troca&)> ajustar;
    std::string resposta;
    std::vector<std::string> chamadas;
  };
  // Every case leaves the swap undone: no exit is asked and the installed file still reads
  // "antigo"; a relaunched process or an executable outside the install folder answers false
  // without calling the service, and a preparo error passes its code through.
  const std::vector<Caso> casos = {
      {"nada preparado", [](Troca&) {}, "resolve false", {"preparar_troca()"}},
      {"processo da passagem",
       [](Troca& x) {
         // Arguments shaped like the swap's own relaunch: the flag, a version and a 32-character
         // token.
         x.m.sistema.argumentos = {"--pos-atualizacao", "1.0.0", std::string(32, 'a')};
       },
       "resolve false",
       {}},
      {"fora da pasta de instalacao",
       [](Troca& x) {
         teste::gravar(x.cenario.raiz / "outra" / "lnlauncher-app.exe", "x");
         x.m.sistema.executavel = x.cenario.raiz / "outra" / "lnlauncher-app.exe";
       },
       "resolve false",
       {}},
      {"executavel desconhecido",
       [](Troca& x) { x.m.sistema.executavel.clear(); },
       R"(rejeita {"codigo":"sistema","ids":[]})",
       {}},
      {"erro do preparo",
       [](Troca& x) { x.fachada->preparo = [] {
                        return Preparo(ErroComando{"relogio", {}});
                      }; },
       R"(rejeita {"codigo":"relogio","ids":[]})",
       {"preparar_troca()"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    CenarioDeTroca c;
    c.semear_registro();
    (void)c.preparar("antigo", "novo", "1.2.0");
    Troca x(c);
    caso.ajustar(x);
    EXPECT_EQ(x.chamar(), caso.resposta);
    EXPECT_EQ(x.fachada->chamadas(), caso.chamadas);
    EXPECT_TRUE(x.saidas.empty());
    EXPECT_EQ(teste::ler(c.instalado), "antigo");
  }
}

}  // namespace
}  // namespace lirno::comandos
