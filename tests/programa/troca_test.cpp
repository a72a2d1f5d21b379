// Tests: the launcher's swap with the real program as the new launcher: its hand-over
// start confirms with its own version, so a swap announcing that version is confirmed and
// one announcing another is undone at once; its normal start finishes a confirmed swap
// and rolls back one that never was, starting the restored launcher.
#include <gtest/gtest.h>

#include "nucleo/autoatualizacao/tarefa.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/autoatualizacao/cenario.hpp"
#include "tests/programa/execucao.hpp"

namespace lirno::programa {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using teste::CenarioDeTroca;

const std::string kProgramaBytes = teste::ler(LIRNO_PROGRAMA_TESTE);
const std::string kToken = "00112233445566778899aabbccddeeff";

// The swap task with the real program staged as the new launcher, announced as `versao`.
struct Troca {
  CenarioDeTroca c;
  std::string antigo = CenarioDeTroca::ajudante("0.9.0", "confirmar");
  bool encerrado = false;
  std::vector<Erro> falhas;

  ResultadoDe<bool, ErroComando> executar(const std::string& versao) {
    c.semear_registro();
    autoatualizacao::TrocaLauncher t = c.preparar(antigo, kProgramaBytes, versao);
    autoatualizacao::PortaDaTroca porta;
    porta.executavel = c.instalado;
    porta.pid = static_cast<std::uint32_t>(pf::pid_atual());
    porta.preparar_troca =
        [t, this]() -> ResultadoDe<std::optional<launcher::LauncherPreparado>, ErroComando> {
      return std::optional(launcher::LauncherPreparado{t.novo, t.versao, t.sha256, c.pasta_estado});
    };
    porta.registrar_falha = [this](const Erro& e) { falhas.push_back(e); };
    porta.encerrar_aplicacao = [this] { encerrado = true; };
    porta.espera = 20s;
    return autoatualizacao::tarefa_troca_launcher(porta, false);
  }
};

// The environment that the scenario set for the launchers it starts, without a display.
std::map<std::string, std::string> ambiente_da_troca() {
  std::map<std::string, std::string> a;
  for (const char* nome : {"LOCALAPPDATA", "APPDATA", "USERPROFILE", "HOME", "LIRNO_REGISTRO"})
    if (const char* v = ::getenv(nome)) a[nome] = v;
  a["PATH"] = "/usr/bin:/bin";
  return a;
}

TEST(TrocaComOPrograma, ConfirmadaPeloProgramaNovo) {
  Troca s;
  auto r = s.executar("1.0.0");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_TRUE(s.encerrado);
  EXPECT_TRUE(s.falhas.empty());
  ASSERT_FALSE(s.c.log().empty());
  EXPECT_EQ(s.c.log().back(), "RESULTADO: trocado e confirmado");
  EXPECT_EQ(s.c.estado("launcher-pronto"), "1.0.0");
  EXPECT_FALSE(s.c.existe_estado("launcher-troca-pendente"));
  EXPECT_TRUE(teste::ler(s.c.instalado) == kProgramaBytes);

  // Its next ordinary start finds the swap confirmed: ".old" goes, the start goes on.
  ASSERT_TRUE(fs::exists(s.c.antigo));
  const auto partida = teste::executar(s.c.instalado, {}, ambiente_da_troca());
  EXPECT_EQ(partida.codigo, 101);
  EXPECT_FALSE(fs::exists(s.c.antigo));
  EXPECT_TRUE(teste::ler(s.c.instalado) == kProgramaBytes);
}

TEST(TrocaComOPrograma, VersaoAnunciadaDiferenteEhDesfeita) {
  Troca s;
  const auto inicio = std::chrono::steady_clock::now();
  auto r = s.executar("1.2.0");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_FALSE(s.encerrado);
  // Refused as soon as the program declared its own version, long before the wait ends.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 15s);
  ASSERT_GE(s.c.log().size(), 2u);
  EXPECT_EQ(s.c.log()[s.c.log().size() - 2],
            "RESULTADO: desfeito (o novo declarou a versão 1.0.0, não a esperada)");
  EXPECT_TRUE(teste::ler(s.c.instalado) == s.antigo);
  EXPECT_FALSE(fs::exists(s.c.antigo));
}

TEST(TrocaComOPrograma, PartidaDesfazTrocaNaoConfirmadaERelancaOAntigo) {
  struct Caso {
    const char* nome;
    std::optional<std::string> tentado, pronto;
  };
  // As a swap cut short leaves it: the program in place, the old beside it, and no
  // confirmation; or, when the old process died after a program whose own version (1.0.0)
  // is not the one the catalog announced (1.2.0) confirmed, the program's own confirmation.
  const Caso casos[] = {
      {"nunca confirmada", std::nullopt, std::nullopt},
      {"confirmada por outra versao", "1.2.0", "1.0.0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    CenarioDeTroca c;
    c.semear_registro();
    const std::string antigo = CenarioDeTroca::ajudante("0.9.0", "confirmar");
    CenarioDeTroca::gravar_executavel(c.instalado, kProgramaBytes);
    CenarioDeTroca::gravar_executavel(c.antigo, antigo);
    if (caso.tentado) teste::gravar(c.pasta_estado / "launcher-tentado", *caso.tentado);
    if (caso.pronto) teste::gravar(c.pasta_estado / "launcher-pronto", *caso.pronto);
    const auto r = teste::executar(c.instalado, {}, ambiente_da_troca());
    EXPECT_EQ(r.codigo, 0) << r.erro;
    EXPECT_TRUE(teste::ler(c.instalado) == antigo);
    EXPECT_EQ(c.estado("launcher-tentado"), "1.0.0");
    // The restored launcher was started, and cleared the rejected program at its own start.
    ASSERT_TRUE(teste::ate_que([&] {
      return CenarioDeTroca::linhas(c.pasta_estado / "ajudante-partidas.txt").size() == 1;
    }));
    EXPECT_EQ(CenarioDeTroca::linhas(c.pasta_estado / "ajudante-partidas.txt"),
              std::vector<std::string>{"partida 0.9.0 0"});
    EXPECT_TRUE(teste::ate_que(
        [&] { return !fs::exists(launcher::com_sufixo(c.instalado, ".rejeitado")); }));
  }
}

TEST(TrocaComOPrograma, PosAtualizacaoSemTrocaCedeOLugar) {
  CenarioDeTroca c;
  c.semear_registro();
  CenarioDeTroca::gravar_executavel(c.instalado, kProgramaBytes);
  // Nothing pending: the hand-over is refused and the program ends with 0 at once.
  auto r =
      teste::executar(c.instalado, {"--pos-atualizacao", "1.0.0", kToken}, ambiente_da_troca());
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.erro, "");
  EXPECT_FALSE(c.existe_estado("launcher-pronto"));
  // An upper-case token is no hand-over: an ordinary start.
  r = teste::executar(c.instalado,
                      {"--pos-atualizacao", "1.0.0", "00112233445566778899AABBCCDDEEFF"},
                      ambiente_da_troca());
  EXPECT_EQ(r.codigo, 101);
}

}  // namespace
}  // namespace lirno::programa
