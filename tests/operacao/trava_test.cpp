// Tests: the operation lock across processes.
#include "nucleo/operacao/trava.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <random>
#include <thread>

#include "plataforma/arquivos.hpp"
#include "plataforma/bloqueio.hpp"
#include "plataforma/relogio.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::operacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using Relogio = std::chrono::steady_clock;

std::int64_t ms_desde(Relogio::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
}

// Sets the file's modification time `segundos` before now (after now when negative).
void envelhecer(const fs::path& p, double segundos) {
  const std::int64_t ns = pf::agora_ns() - static_cast<std::int64_t>(segundos * 1e9);
  timespec t[2];
  t[0].tv_sec = t[1].tv_sec = ns / 1000000000;
  t[0].tv_nsec = t[1].tv_nsec = ns % 1000000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

const Erro kOcupada(TipoErro::Sistema, "outra instalação em andamento");

class TravaTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(pasta); }
  void TearDown() override { pf::limpar_falhas(); }
  teste::PastaTemporaria tmp;
  fs::path pasta = tmp / "Lirno" / "Estado";
  fs::path trava = pasta / "trava";
};

TEST_F(TravaTest, TomarCriaArquivoVazioESoltarApaga) {
  {
    auto t = Trava::adquirir(pasta, 0);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->caminho(), trava);
    EXPECT_TRUE(fs::exists(trava));
    EXPECT_EQ(fs::file_size(trava), 0u);
    auto segunda = Trava::adquirir(pasta, 0);
    ASSERT_FALSE(segunda.ok());
    EXPECT_EQ(segunda.erro(), kOcupada);
    EXPECT_TRUE(fs::exists(trava));  // the failed take left the holder's file alone
    Trava movida = std::move(*t);
    EXPECT_TRUE(fs::exists(trava));
  }
  EXPECT_FALSE(fs::exists(trava));
  EXPECT_TRUE(Trava::adquirir(pasta, 0).ok());
}

TEST_F(TravaTest, SoltarArquivoJaApagadoNaoReclama) {
  auto t = Trava::adquirir(pasta, 0);
  ASSERT_TRUE(t.ok());
  fs::remove(trava);
  t->soltar();
  t->soltar();
  EXPECT_FALSE(fs::exists(trava));
}

TEST_F(TravaTest, PastaAusenteFalhaNaHora) {
  const auto inicio = Relogio::now();
  auto t = Trava::adquirir(tmp / "nao-existe", 10000);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro().tipo, TipoErro::Sistema);
  EXPECT_NE(t.erro().texto.find("(os error 2)"), std::string::npos) << t.erro().texto;
  EXPECT_LT(ms_desde(inicio), 40);
}

TEST_F(TravaTest, CriarQueFalhaPorOutroMotivoNaoEspera) {
  pf::injetar_falha(pf::OpArquivo::CriarNovo, 5, 1, "trava");
  const auto inicio = Relogio::now();
  auto t = Trava::adquirir(pasta, 10000);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro(), Erro(TipoErro::Sistema, "Access is denied. (os error 5)"));
  EXPECT_LT(ms_desde(inicio), 40);
}

TEST_F(TravaTest, IdadeDoArquivoDecideSeEstaAbandonada) {
  struct Caso {
    double idade;  // seconds before now; negative is in the future
    bool quebrada;
  };
  const Caso casos[] = {
      {10, false},        {3600.5, false}, {3601.0, true},  {3601.5, true},
      {86400 * 30, true}, {-2, false},     {-86400, false},
  };
  for (const Caso& c : casos) {
    teste::gravar(trava, "");
    envelhecer(trava, c.idade);
    auto antes = pf::ultima_escrita_ns(trava);
    ASSERT_TRUE(antes.ok());
    // A limit of 0 gives exactly one attempt: only breaking the lock can succeed.
    auto t = Trava::adquirir(pasta, 0);
    EXPECT_EQ(t.ok(), c.quebrada) << c.idade;
    if (c.quebrada) {
      auto nova = pf::ultima_escrita_ns(trava);
      ASSERT_TRUE(nova.ok());
      EXPECT_GT(*nova, pf::agora_ns() - 5'000'000'000) << c.idade;
    } else {
      EXPECT_EQ(t.erro(), kOcupada);
      EXPECT_EQ(*pf::ultima_escrita_ns(trava), *antes) << c.idade;
      fs::remove(trava);
    }
  }
}

TEST_F(TravaTest, OcupadaEsperaOLimiteEmPausas) {
  for (double idade : {0.0, -3600.0}) {  // held by someone, and in the future
    teste::gravar(trava, "");
    envelhecer(trava, idade);
    const auto antes = *pf::ultima_escrita_ns(trava);
    teste::TempoFalso espera;
    const auto inicio = Relogio::now();
    auto t = Trava::adquirir(pasta, 300);
    const auto decorrido = ms_desde(inicio);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.erro(), kOcupada);
    EXPECT_EQ(espera.total(), std::chrono::milliseconds(300));
    EXPECT_EQ(espera.pausas().size(), 6u);
    EXPECT_LT(decorrido, 1500);
    EXPECT_EQ(*pf::ultima_escrita_ns(trava), antes);
    fs::remove(trava);
  }
}

TEST_F(TravaTest, AbandonadaQueNaoSeApagaContaComoOcupada) {
  teste::gravar(trava, "");
  envelhecer(trava, 7200);
  pf::injetar_falha(pf::OpArquivo::Remover, 5, 100000, "trava");
  teste::TempoFalso espera;
  const auto inicio = Relogio::now();
  auto t = Trava::adquirir(pasta, 200);
  const auto decorrido = ms_desde(inicio);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro(), kOcupada);
  EXPECT_EQ(espera.total(), std::chrono::milliseconds(200));
  EXPECT_LT(decorrido, 1500);
  EXPECT_LE(pf::falhas_consumidas(), 10u);  // one deletion attempt per pause, no busy loop
}

TEST_F(TravaTest, TomarRecarregaOEstado) {
  Estado salvo;
  salvo.ultimo_numero = 9;
  ASSERT_TRUE(salvar_estado(pasta, salvo).ok());
  Estado estado;
  bool recuperado = false;
  {
    auto t = Trava::tomar(pasta, 0, estado, recuperado);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(estado, salvo);
    EXPECT_FALSE(recuperado);
  }
  teste::gravar(pasta / "estado.json", "{");
  {
    auto t = Trava::tomar(pasta, 0, estado, recuperado);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(estado, Estado{});
    EXPECT_TRUE(recuperado);
  }
}

TEST_F(TravaTest, EstadoIlegivelAoTomarSoltaATrava) {
  Estado salvo;
  salvo.ultimo_numero = 9;
  ASSERT_TRUE(salvar_estado(pasta, salvo).ok());
  Estado estado;
  estado.ultimo_numero = 4;
  bool recuperado = false;
  pf::injetar_falha(pf::OpArquivo::Ler, 5, 1, "estado.json");
  auto t = Trava::tomar(pasta, 0, estado, recuperado);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro().tipo, TipoErro::Sistema);
  EXPECT_EQ(estado.ultimo_numero, 4u);  // the caller's copy is untouched
  EXPECT_FALSE(fs::exists(trava));
}

TEST_F(TravaTest, RenovarAtualizaOuCria) {
  renovar_trava(pasta);
  EXPECT_TRUE(fs::exists(trava));
  // The held file is always empty, so renewing must refresh the time of an empty file too.
  for (std::string conteudo : {"", "x"}) {
    teste::gravar(trava, conteudo);
    envelhecer(trava, 3000);
    renovar_trava(pasta);
    EXPECT_EQ(fs::file_size(trava), 0u) << conteudo;
    EXPECT_GT(*pf::ultima_escrita_ns(trava), pf::agora_ns() - 5'000'000'000) << conteudo;
  }
  renovar_trava(tmp / "nao-existe");  // ignored
}

// ---- between processes ----

TEST_F(TravaTest, EsperaOOutroProcessoEVeOQueEleSalvou) {
  teste::Cano sinal;    // from the holder: it holds the lock, later it has released it
  teste::Cano termine;  // to the holder: save and release now
  const pid_t filho = teste::em_processo_filho([&] {
    sinal.fechar_leitura();
    termine.fechar_escrita();
    {
      auto t = Trava::adquirir(pasta, 0);
      if (!t.ok()) return 1;
      sinal.escrever('x');
      (void)termine.ler(std::chrono::seconds(10));
      Estado e;
      e.ultimo_numero = 77;
      if (!salvar_estado(pasta, e).ok()) return 2;
    }
    sinal.escrever('y');
    return 0;
  });
  sinal.fechar_escrita();
  termine.fechar_leitura();
  ASSERT_EQ(sinal.ler(), 'x');
  // The holder works for 1 s of the taker's pauses: the 20th pause tells it to finish and
  // lasts until it has released the lock, so no pause really sleeps.
  unsigned pausas = 0;
  pf::definir_espera([&](std::chrono::milliseconds) {
    if (++pausas == 20) {
      termine.escrever('x');
      (void)sinal.ler();
    }
  });
  Estado estado;
  bool recuperado = false;
  auto t = Trava::tomar(pasta, 10000, estado, recuperado);
  pf::definir_espera({});
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(pausas, 20u);
  EXPECT_EQ(estado.ultimo_numero, 77u);
}

TEST_F(TravaTest, DoisProcessosDisputamEAmbosTerminam) {
  constexpr int kVezes = 15;
  auto trabalho = [&](char quem) {
    return [&, quem] {
      for (int i = 0; i < kVezes; ++i) {
        Estado estado;
        bool recuperado = false;
        auto t = Trava::tomar(pasta, 10000, estado, recuperado);
        if (!t.ok() || recuperado) return 1;
        Instalado inst;
        inst.versao = "1.0.0";
        inst.motivos = {"direto"};
        estado.instalados[std::string(1, quem) + std::to_string(i)] = inst;
        ++estado.ultimo_numero;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (!salvar_estado(pasta, estado).ok()) return 2;
      }
      return 0;
    };
  };
  const pid_t a = teste::em_processo_filho(trabalho('a'));
  const pid_t b = teste::em_processo_filho(trabalho('b'));
  EXPECT_EQ(teste::esperar_filho(a), 0);
  EXPECT_EQ(teste::esperar_filho(b), 0);
  bool recuperado = false;
  auto final = carregar_estado(pasta, recuperado);
  ASSERT_TRUE(final.ok());
  EXPECT_EQ(final->instalados.size(), std::size_t{2 * kVezes});
  EXPECT_EQ(final->ultimo_numero, std::uint64_t{2 * kVezes});
  EXPECT_FALSE(fs::exists(trava));
}

TEST_F(TravaTest, GuardaPresaPorOutroProcessoContaComoOcupada) {
  teste::TempoFalso espera;
  teste::Cano pronto;
  teste::Cano soltar;
  // A process stopped while it holds the guard: here one that holds it until told, or
  // for 3 s at most.
  const pid_t filho = teste::em_processo_filho([&] {
    pronto.fechar_leitura();
    soltar.fechar_escrita();
    auto guarda = pf::bloquear_arquivo(pasta / "trava.guarda");
    if (!guarda.ok()) return 1;
    pronto.escrever('x');
    (void)soltar.ler(std::chrono::seconds(3));
    return 0;
  });
  pronto.fechar_escrita();
  soltar.fechar_leitura();
  ASSERT_EQ(pronto.ler(), 'x');
  const auto inicio = Relogio::now();
  auto t = Trava::adquirir(pasta, 200);
  const auto decorrido = ms_desde(inicio);
  soltar.escrever('x');
  EXPECT_EQ(teste::esperar_filho(filho), 0);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro(), kOcupada);
  // The limit is counted in pauses, and the attempts themselves never block.
  EXPECT_EQ(espera.pausas().size(), 4u);
  EXPECT_EQ(espera.total(), std::chrono::milliseconds(200));
  EXPECT_LT(decorrido, 200);
  EXPECT_FALSE(fs::exists(trava));
  EXPECT_TRUE(Trava::adquirir(pasta, 0).ok());  // the guard is free again
}

TEST_F(TravaTest, DonoVivoERespeitadoEDonoMortoQuebraNaHora) {
  teste::TempoFalso espera;
  teste::Cano pronto;
  teste::Cano fim;
  const pid_t filho = teste::em_processo_filho([&] {
    pronto.fechar_leitura();
    fim.fechar_escrita();
    auto t = Trava::adquirir(pasta, 0);
    if (!t.ok()) return 1;
    renovar_trava(pasta);  // a renewal keeps the holder's claim on the file
    pronto.escrever('x');
    (void)fim.ler(std::chrono::seconds(10));  // killed long before, unless the test fails
    return 0;
  });
  pronto.fechar_escrita();
  fim.fechar_leitura();
  ASSERT_EQ(pronto.ler(), 'x');

  // A live holder is respected even past the age of an abandoned lock: it is known to
  // run, and breaking its lock would make two holders.
  envelhecer(trava, 7200);
  auto ocupada = Trava::adquirir(pasta, 200);
  ASSERT_FALSE(ocupada.ok());
  EXPECT_EQ(ocupada.erro(), kOcupada);
  EXPECT_EQ(espera.pausas().size(), 4u);
  envelhecer(trava, 10);
  EXPECT_FALSE(Trava::adquirir(pasta, 0).ok());

  // Killed while holding: its file stays behind, and the next take breaks it at once,
  // without a pause.
  ASSERT_EQ(::kill(filho, SIGKILL), 0);
  EXPECT_EQ(teste::esperar_filho(filho), -1);
  ASSERT_TRUE(fs::exists(trava));
  const auto pausas_antes = espera.pausas().size();
  auto t = Trava::adquirir(pasta, 0);
  ASSERT_TRUE(t.ok()) << t.erro().texto;
  EXPECT_EQ(espera.pausas().size(), pausas_antes);
  // And the new holder is respected in its turn.
  EXPECT_FALSE(Trava::adquirir(pasta, 0).ok());
}

TEST_F(TravaTest, SoltarQueNaoApagaNaoPrendeAProxima) {
  {
    auto t = Trava::adquirir(pasta, 0);
    ASSERT_TRUE(t.ok());
    pf::injetar_falha(pf::OpArquivo::Remover, 5, 1, "trava");
  }
  // The release could not delete the file, but its holder let go of it.
  ASSERT_TRUE(fs::exists(trava));
  EXPECT_TRUE(Trava::adquirir(pasta, 0).ok());
}

TEST_F(TravaTest, QuebraSimultaneaDeTravaAbandonadaDaUmDonoSo) {
  constexpr int kRodadas = 50;
  constexpr int kProcessos = 8;
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    teste::gravar(trava, "");
    envelhecer(trava, 4000);
    teste::Cano largada;
    teste::Cano resultado;
    teste::Cano saida;
    pid_t filhos[kProcessos];
    for (pid_t& f : filhos) {
      f = teste::em_processo_filho([&] {
        largada.fechar_escrita();
        resultado.fechar_leitura();
        saida.fechar_escrita();
        (void)largada.ler();  // every child starts when the parent closes the gate
        auto t = Trava::adquirir(pasta, 0);
        resultado.escrever(t.ok() ? 'T' : 'n');
        // Never released: a late child must still find it held, so the holder lives
        // until every child has answered (a holder that ended would be broken at once).
        if (t.ok()) new Trava(std::move(*t));
        (void)saida.ler();
        return 0;
      });
    }
    largada.fechar_leitura();
    resultado.fechar_escrita();
    saida.fechar_leitura();
    largada.fechar_escrita();
    int donos = 0;
    for (int i = 0; i < kProcessos; ++i) donos += resultado.ler() == 'T';
    saida.fechar_escrita();
    for (pid_t f : filhos) EXPECT_EQ(teste::esperar_filho(f), 0);
    ASSERT_EQ(donos, 1) << "rodada " << rodada;
    EXPECT_TRUE(fs::exists(trava));
  }
}

TEST_F(TravaTest, EsperaTerminaNoPrazoMesmoComPausasQueDemoram) {
  // Each pause oversleeps tenfold, as on a loaded machine: the wait still ends once its
  // time is up on the clock.
  teste::TempoFalso espera;
  espera.esticar_pausas(10);
  teste::gravar(trava, "");
  auto t = Trava::adquirir(pasta, 10000);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.erro(), kOcupada);
  // 20 pauses of 500 ms reach the 10 s; counting alone makes 200
  EXPECT_EQ(espera.pausas().size(), 20u);
}

TEST_F(TravaTest, DonoMortoEmQualquerMomentoNaoPrendeAProxima) {
  // A holder that takes and lets go without end, killed at whatever moment: the next take,
  // with the built-in wait, gets the lock at once. A "trava" without its holder's mark
  // would be judged by its age and block for an hour.
  teste::TempoFalso espera;
  std::mt19937 aleatorio(7);
  std::uniform_int_distribution<unsigned> tomadas(0, 2);
  std::uniform_real_distribution<double> fracao(0, 1);
  std::chrono::nanoseconds passo{0};
  for (int vez = 0; vez < 60; ++vez) {
    teste::Cano relatos;
    const pid_t filho = teste::em_processo_filho([&]() -> int {
      relatos.fechar_leitura();
      relatos.escrever('c');
      for (;;) {
        (void)Trava::adquirir(pasta, 0);
        relatos.escrever('t');
      }
    });
    relatos.fechar_escrita();
    // Killed somewhere inside its first, second or third take, at the child's own pace.
    ASSERT_TRUE(
        teste::matar_durante_passo(filho, relatos, tomadas(aleatorio), fracao(aleatorio), passo));
    ASSERT_EQ(teste::esperar_filho(filho), -1);
    const auto pausas = espera.pausas().size();
    auto t = Trava::adquirir(pasta, 10000);
    ASSERT_TRUE(t.ok()) << "round " << vez << ": " << t.erro().texto;
    ASSERT_EQ(espera.pausas().size(), pausas) << "round " << vez;
  }
}

}  // namespace
}  // namespace lirno::operacao
