// Tests: the tray's update check and the mini window's update-then-open, first over
// programmed operations, then through the facade of a real service.
#include <gtest/gtest.h>

#include <future>

#include "nucleo/operacao/estado.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/servico/bandeja.hpp"
#include "nucleo/servico/mini.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apps/cenario_instalacao.hpp"
#include "tests/servico/cenario_operacoes_apps.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using apps::teste_instalacao::ProgramaRodando;
using apps::teste_instalacao::Versoes;
using teste::Json;

// Builds the exact text expected in preferencias.json, with apps_automaticos before
// launcher_avisado and no spaces; the tests compare it byte for byte. For example,
// preferencias(false, "1.0.1") gives {"apps_automaticos":false,"launcher_avisado":"1.0.1"}.
std::string preferencias(bool automaticos, const std::string& avisado) {
  return std::string("{\"apps_automaticos\":") + (automaticos ? "true" : "false") +
         ",\"launcher_avisado\":\"" + avisado + "\"}";
}

// ---- the tray check over programmed operations ----

TEST(BandejaProgramada, AvisoUmaVezPorVersaoEAtualizacaoDeTodosQuandoPedida) {
  // Texts: empty stands for none (no new launcher, no preferences file).
  struct Caso {
    // Shown by SCOPED_TRACE so a failing assertion names its row.
    const char* nome;
    // Launcher version the programmed view offers.
    std::string novo;
    // Fed to Visao::launcher_necessario; when true, the rows expect no update of all apps even
    // with automatic apps on.
    bool necessario;
    bool automaticos;
    std::string antes;  // preferencias.json before the check
    // Whether the programmed update of all apps answers with a Visao or with the "em-uso" error.
    bool todos_ok;
    bool avisar;
    bool apps_atualizados;
    // How many times atualizar_todos must have been called: 0 or 1.
    int chamadas_todos;
    // Expected file text afterwards; empty means the file must not exist at all.
    std::string depois;
  };
  // Reused for rows that start or end with the 1.0.1 announcement and automatic apps off.
  const std::string p101 = preferencias(false, "1.0.1");
  // Trace of "versao ainda mais nova": the file already announced 1.0.1 and the view offers 1.0.2.
  // The answer warns, the update of all apps runs once, and launcher_avisado moves to 1.0.2 while
  // the file's apps_automaticos stays true.
  const std::vector<Caso> casos = {
      {"primeiro aviso", "1.0.1", false, false, "", true, true, false, 0, p101},
      {"ja avisado", "1.0.1", false, false, p101, true, false, false, 0, p101},
      {"versao ainda mais nova", "1.0.2", false, true, preferencias(true, "1.0.1"), true, true,
       true, 1, preferencias(true, "1.0.2")},
      {"sem launcher novo", "", false, true, preferencias(true, "0.9.0"), true, false, true, 1,
       preferencias(true, "0.9.0")},
      {"launcher abaixo do minimo nao atualiza apps", "1.0.1", true, true, "", true, true, false, 0,
       p101},
      // The announcement is stored before the update of all apps; its failure must not
      // take the answer (and with it the only notification) away.
      {"atualizacao de todos falha", "1.0.1", false, true, "", false, true, false, 1, p101},
      {"falha sem aviso", "", false, true, "", false, false, false, 1, ""},
  };
  // Each row gets its own temporary folder, so no preferences carry over between rows.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    const fs::path estado = pasta / "Estado";
    // Skipping the write leaves the file absent, which is the "no preferences" starting point.
    if (!c.antes.empty()) teste::gravar(estado / "preferencias.json", c.antes);
    // The empty text of a row turns into no launcher version at all.
    const std::optional<std::string> novo =
        c.novo.empty() ? std::nullopt : std::optional<std::string>(c.novo);
    int chamadas = 0;
    Visao visao;
    visao.launcher_novo = novo;
    visao.launcher_necessario = c.necessario;
    visao.apps_automaticos = c.automaticos;
    // The view port hands back the row's view; the other port counts its calls and fails with
    // "em-uso" when the row says so.
    auto r = verificar_para_bandeja(
        estado,
        PortasBandeja{.visao_atualizada = [&]() -> ResultadoComando<Visao> { return visao; },
                      .atualizar_todos = [&]() -> ResultadoComando<Visao> {
                        ++chamadas;
                        if (!c.todos_ok) return ErroComando{"em-uso", {}};
                        return Visao{};
                      }});
    // Even a failing update of all apps must leave the check itself successful.
    ASSERT_TRUE(r.ok()) << r.erro().codigo;
    // Field order is launcher version, required flag, whether to warn, whether the apps were
    // updated.
    EXPECT_EQ(*r, (VerificacaoBandeja{novo, c.necessario, c.avisar, c.apps_atualizados}));
    EXPECT_EQ(chamadas, c.chamadas_todos);
    // A row with no file afterwards also proves the check wrote nothing when there was nothing to
    // announce.
    if (!c.depois.empty()) {
      EXPECT_EQ(teste::ler(estado / "preferencias.json"), c.depois);
    } else {
      EXPECT_FALSE(fs::exists(estado / "preferencias.json"));
    }
  }
}

// Either failure ends the check before the update of all apps, which is counted across both calls.
TEST(BandejaProgramada, FalhaDaVisaoOuDaGravacaoEncerraAVerificacao) {
  teste::PastaTemporaria pasta;
  int chamadas = 0;
  Visao visao;
  visao.launcher_novo = "1.0.1";
  visao.apps_automaticos = true;
  const auto todos = [&]() -> ResultadoComando<Visao> {
    ++chamadas;
    return Visao{};
  };

  // The view fails with "sistema"; that code comes back unchanged.
  auto r = verificar_para_bandeja(pasta / "Estado",
                                  {.visao_atualizada = []() -> ResultadoComando<Visao> {
                                     return ErroComando{"sistema", {}};
                                   },
                                   .atualizar_todos = todos});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo, "sistema");
  // The Estado folder is not even created when the view cannot be had.
  EXPECT_FALSE(fs::exists(pasta / "Estado"));

  // The Estado folder cannot be made (a file stands there): nothing is announced, so the
  // check fails and the apps are left for the next one.
  teste::gravar(pasta / "Estado", "");
  // This time the view offers 1.0.1 with automatic apps on, so only the failed announcement stops
  // the update.
  r = verificar_para_bandeja(
      pasta / "Estado", {.visao_atualizada = [&]() -> ResultadoComando<Visao> { return visao; },
                         .atualizar_todos = todos});
  ASSERT_FALSE(r.ok());
  // Zero calls shows that storing the announcement comes before updating all apps.
  EXPECT_EQ(chamadas, 0);
}

// ---- update-then-open over programmed operations ----

// Records every call and stage in order; the in-use test answers from a list, then "free".
struct MiniProgramado {
  // Answer of the "is an update due" port; it may also hold an error to model unreadable state.
  ResultadoComando<bool> devida = true;
  // Successive answers of the in-use test. The front entry is dropped only while more remain, so
  // the last one repeats forever, and an empty list always answers free.
  std::vector<bool> em_uso = {};
  // When set, the update port records its reason and returns this error.
  std::optional<ErroComando> falha_atualizar = {};
  // When set, the open port records its reason and returns this error.
  std::optional<ErroComando> falha_abrir = {};
  std::vector<std::string> eventos = {};
  // Whatever failing port ran last leaves its reason here; ultima_falha reads it.
  std::optional<std::string> ultima_falha = {};

  PortasMini portas() {
    return PortasMini{
        .verificar =
            [this] {
              eventos.push_back("verificar");
              return devida;
            },
        .pasta_em_uso =
            [this] {
              eventos.push_back("uso");
              // With no programmed answers the folder is free.
              if (em_uso.empty()) return false;
              const bool b = em_uso.front();
              // Keeps the last answer, so {true} means the app never closes.
              if (em_uso.size() > 1) em_uso.erase(em_uso.begin());
              return b;
            },
        .atualizar = [this]() -> ResultadoComando<Visao> {
          eventos.push_back("atualizar");
          if (falha_atualizar) {
            ultima_falha = "falhou ao atualizar";
            return *falha_atualizar;
          }
          return Visao{};
        },
        .abrir = [this]() -> ResultadoComando<Visao> {
          eventos.push_back("abrir");
          if (falha_abrir) {
            ultima_falha = "falhou ao abrir";
            return *falha_abrir;
          }
          return Visao{};
        },
        .ultima_falha = [this] { return ultima_falha; },
    };
  }
  // Stage callbacks are logged as "estagio " plus the enum's integer value, interleaved with the
  // port calls, so the test checks both order and content.
  FimMini rodar(std::string_view id, std::chrono::milliseconds espera) {
    return atualizar_e_abrir(
        id, espera,
        [this](EstagioMini e) { eventos.push_back("estagio " + std::to_string(int(e))); },
        portas());
  }
};

TEST(MiniProgramado, EstagiosEResultadosNaOrdem) {
  struct Caso {
    const char* nome;
    MiniProgramado mini;
    FimMini esperado;
    std::vector<std::string> eventos;
  };
  // The error codes the ports return, compared against the code carried by FimMini::Falhou.
  const ErroComando sem_internet{"sem-internet", {}};
  const ErroComando nao_abre{"nao-abre", {}};
  // In "atualizacao e abertura falham" the code stays the update's, but the reason becomes the
  // open's, since it is read last, and reaberto is false. With nothing due, the in-use wait and
  // the update are skipped entirely.
  std::vector<Caso> casos = {
      {"atualizado",
       {},
       {FimMini::Atualizado{}},
       {"verificar", "estagio 0", "uso", "estagio 1", "atualizar", "estagio 2", "abrir"}},
      // The reason is read after the start attempt, so the start's own failure is the one.
      {"atualizacao falha, a versao antiga abre",
       {.falha_atualizar = sem_internet},
       {FimMini::Falhou{"sem-internet", "falhou ao atualizar", true}},
       {"verificar", "estagio 0", "uso", "estagio 1", "atualizar", "estagio 2", "abrir"}},
      {"atualizacao e abertura falham",
       {.falha_atualizar = sem_internet, .falha_abrir = nao_abre},
       {FimMini::Falhou{"sem-internet", "falhou ao abrir", false}},
       {"verificar", "estagio 0", "uso", "estagio 1", "atualizar", "estagio 2", "abrir"}},
      {"atualizado mas nao abre",
       {.falha_abrir = nao_abre},
       {FimMini::Falhou{"nao-abre", "falhou ao abrir", false}},
       {"verificar", "estagio 0", "uso", "estagio 1", "atualizar", "estagio 2", "abrir"}},
      {"nada a atualizar",
       {.devida = false},
       {FimMini::SemVersaoNova{true}},
       {"verificar", "estagio 2", "abrir"}},
      {"nada a atualizar e nao abre",
       {.devida = false, .falha_abrir = nao_abre},
       {FimMini::SemVersaoNova{false}},
       {"verificar", "estagio 2", "abrir"}},
      {"estado ilegivel",
       {.devida = ErroComando{"arquivo-em-uso", {}}},
       {FimMini::Falhou{"arquivo-em-uso", "", true}},
       {"verificar", "estagio 2", "abrir"}},
      {"app aberto ate o fim da espera zero",
       {.em_uso = {true}},
       {FimMini::NaoFechou{}},
       {"verificar", "estagio 0", "uso"}},
  };
  // Non-const because rodar records events and consumes the in-use list.
  for (Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::TempoFalso tempo;
    // Zero wait only for the row that keeps the app open, so it ends at the first test without
    // sleeping.
    const auto espera = c.mini.em_uso.empty() ? 120000ms : 0ms;
    EXPECT_EQ(c.mini.rodar("editor", espera), c.esperado);
    EXPECT_EQ(c.mini.eventos, c.eventos);
    // No row may pause: a free folder goes straight on, and a zero wait gives up at once.
    EXPECT_TRUE(tempo.pausas().empty());
  }
}

// Answers true, true, false: the two open tests each cost one 300ms pause, and the third test
// finds the folder free.
TEST(MiniProgramado, EsperaOAppFecharEmPassosDe300ms) {
  teste::TempoFalso tempo;
  MiniProgramado mini{.em_uso = {true, true, false}};
  EXPECT_EQ(mini.rodar("editor", 120000ms), FimMini{FimMini::Atualizado{}});
  EXPECT_EQ(tempo.pausas(), (std::vector<std::chrono::milliseconds>{300ms, 300ms}));
  EXPECT_EQ(std::count(mini.eventos.begin(), mini.eventos.end(), "uso"), 3);

  // Still open at the deadline: the last test comes at or past it.
  teste::TempoFalso outro;
  // With a 1000ms wait, tests come at 0, 300, 600 and 900ms, still before the deadline, then at
  // 1200ms. That is four pauses totalling 1200ms, and the pauses are not shortened to the
  // deadline.
  MiniProgramado aberto{.em_uso = {true}};
  EXPECT_EQ(aberto.rodar("editor", 1000ms), FimMini{FimMini::NaoFechou{}});
  EXPECT_EQ(outro.total(), 1200ms);
  // Giving up on the wait skips the update.
  EXPECT_EQ(std::count(aberto.eventos.begin(), aberto.eventos.end(), "atualizar"), 0);
}

// milliseconds::max() and a full year both end after kEsperaMaximaMini of fake time. A negative
// wait counts as zero, so the single open test ends it with no pause.
TEST(MiniProgramado, EsperaLimitadaMesmoQuandoPedemAlemDoRelogio) {
  struct Caso {
    std::chrono::milliseconds espera;
    std::chrono::milliseconds total;
  };
  const std::vector<Caso> casos = {
      {std::chrono::milliseconds::max(), kEsperaMaximaMini},
      {std::chrono::hours(24 * 365), kEsperaMaximaMini},
      {-5000ms, 0ms},
  };
  for (const Caso& c : casos) {
    // The wait's count identifies the row, since the rows have no names.
    SCOPED_TRACE(c.espera.count());
    teste::TempoFalso tempo;
    MiniProgramado mini{.em_uso = {true}};
    EXPECT_EQ(mini.rodar("editor", c.espera), FimMini{FimMini::NaoFechou{}});
    EXPECT_EQ(tempo.total(), c.total);
  }
}

// Rejected ids: empty, traversal, upper case, one letter, a slash-escaping path, and a space. Each
// gives Falhou "app-desconhecido" without reopening.
TEST(MiniProgramado, IdForaDaRegraNaoChegaAPastaNemAosEstagios) {
  // Each literal is copied into a std::string for SCOPED_TRACE and rodar.
  for (const std::string id : {"", "../editor", "Editor", "e", "editor/../../x", "edi tor"}) {
    SCOPED_TRACE(id);
    MiniProgramado mini;
    EXPECT_EQ(mini.rodar(id, 120000ms), (FimMini{FimMini::Falhou{"app-desconhecido", "", false}}));
    // No port is called and no stage reported before the id is refused.
    EXPECT_TRUE(mini.eventos.empty());
  }
}

// ---- through a real service ----

// Programs the flows start are ended when the test ends.
class BandejaEMini : public teste_operacoes::CenarioOperacoes {
 protected:
  // The service facade, the same object the service tests drive.
  Fachada& f() { return t.servico(); }

  // Versions whose editor is a program that really starts.
  static Versoes que_rodam(const std::string& editor = "1.0.0") {
    // Only the editor's version and executable change; the rest of Versoes keeps its defaults.
    Versoes v;
    v.editor = editor;
    v.exe_editor = apps::teste_instalacao::programa_que_roda();
    return v;
  }

  // Serves a catalog offering these versions without accepting it: only an operation's own
  // refresh brings it in.
  void servir(const Versoes& v, const std::string& launcher = "1.0.0") {
    // Signs a package of the editor's files for this version, with editor.exe as its executable.
    const teste::PacoteTeste editor =
        teste::pacote_assinado("editor", v.editor, arquivos_editor(v), "editor.exe");
    // Each served catalog takes the next number from numero_, so successive catalogs differ.
    Json cat = teste::catalogo_de_teste(numero_++);
    cat["launcher"]["versao"] = launcher;
    Json& e = cat["apps"][0];
    e["versao"] = v.editor;
    // No dependencies, so the editor's update needs no other app.
    e["requer"] = Json::array();
    // The signed package's record is offered only for the windows-x86_64 platform key.
    e["plataformas"]["windows-x86_64"] = editor.registro;
    t.servir(teste::assinado_pela_raiz(cat));
    // The package must also be served, or an update that accepts the catalog has nothing to
    // download.
    teste::servir_pacote(t.servidor(), editor);
  }

  std::string ler_preferencias() { return teste::ler(pasta_estado() / "preferencias.json"); }

  // Incremented by servir and by the out-of-catalog case below.
  std::uint64_t numero_ = 100;
};

TEST_F(BandejaEMini, BandejaAvisaOLauncherNovoUmaVezSo) {
  // Default Versoes; only the launcher version is new.
  servir({}, "1.0.1");
  auto r = f().verificar_para_bandeja();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_EQ(*r, (VerificacaoBandeja{"1.0.1", false, true, false}));
  EXPECT_EQ(ler_preferencias(), preferencias(false, "1.0.1"));

  // Silent the second time, and nothing written: a write would fail here.
  pf::injetar_falha(pf::OpArquivo::CriarNovo, pf::codigo::kAcessoNegado, 100, "preferencias");
  pf::injetar_falha(pf::OpArquivo::Renomear, pf::codigo::kAcessoNegado, 100, "preferencias");
  r = f().verificar_para_bandeja();
  // Read before the failures are cleared; zero consumed proves no write was even tried.
  const unsigned consumidas = pf::falhas_consumidas();
  pf::limpar_falhas();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_EQ(*r, (VerificacaoBandeja{"1.0.1", false, false, false}));
  EXPECT_EQ(consumidas, 0u);
  EXPECT_EQ(ler_preferencias(), preferencias(false, "1.0.1"));

  // A newer launcher is warned about again and overwrites the stored version.
  servir({}, "1.0.2");
  r = f().verificar_para_bandeja();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_TRUE(r->avisar);
  EXPECT_EQ(ler_preferencias(), preferencias(false, "1.0.2"));
}

// The update of all apps takes the lock per app: one held by another process for the whole
// check fails each app's update, which becomes a record and a warning, never the failure of
// the whole (that case, where the announcement is kept, is in the table above).
TEST_F(BandejaEMini, BandejaComATravaPresaAvisaEOAppFicaParaDepois) {
  publicar({});
  instalado("editor");
  Versoes v;
  v.editor = "1.0.1";
  servir(v, "1.0.1");
  // A refresh accepts the catalog that offers editor 1.0.1.
  ASSERT_TRUE(f().visao(true).ok());
  ASSERT_TRUE(f().apps_automaticos_definir(true).ok());
  // Held until the test ends, so every operation of the check meets a taken lock.
  auto trava = operacao::Trava::adquirir(pasta_estado(), 0);
  ASSERT_TRUE(trava.ok());
  // The check's own refresh cannot take the lock either and falls back to the saved catalog.
  auto r = f().verificar_para_bandeja();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  // apps_atualizados is true because the update of all apps answered, not because any version
  // changed; the editor stays at 1.0.0.
  EXPECT_EQ(*r, (VerificacaoBandeja{"1.0.1", false, true, true}));
  EXPECT_EQ(ler_preferencias(), preferencias(true, "1.0.1"));
  EXPECT_EQ(estado_no_disco().instalados.at("editor").versao, "1.0.0");
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=atualizar-todos app=editor codigo=sistema"});
}

TEST_F(BandejaEMini, BandejaSemEstadoLegivelFalhaSemTocarAsPreferencias) {
  servir({}, "1.0.1");
  // Reading estado.json is then made to fail with access denied, up to 100 times.
  teste::gravar(pasta_estado() / "estado.json", "{}");
  pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kAcessoNegado, 100, "estado.json");
  auto r = f().verificar_para_bandeja();
  pf::limpar_falhas();
  ASSERT_FALSE(r.ok());
  // The preferences are never created, so the state is read before anything is announced.
  EXPECT_FALSE(fs::exists(pasta_estado() / "preferencias.json"));
}

// Calls another operation of the service from the stage callback, on another thread with a
// bound: were the operation mutex held, it would never get it.
struct EstagiosLivres {
  Fachada& f;
  std::vector<EstagioMini> estagios = {};
  bool sempre_livre = true;
  void operator()(EstagioMini e) {
    estagios.push_back(e);
    // The other operation runs on its own thread while the stage callback is still inside the
    // flow.
    auto outra = std::async(std::launch::async, [this] { return f.visao(false).ok(); });
    // get is only reached when the future is ready within 20s. A timeout or a failed view turns
    // sempre_livre false for good.
    sempre_livre = sempre_livre && outra.wait_for(20s) == std::future_status::ready && outra.get();
  }
};

TEST_F(BandejaEMini, MiniEsperaZeroComOAppAbertoNaoAtualizaNemAbre) {
  Versoes v;
  v.exe_editor = apps::teste_instalacao::programa_que_roda();
  publicar(v);
  instalado("editor");
  // A running 1.0.0 executable keeps the installed folder in use for the whole test.
  ProgramaRodando rodando(versao("editor", "1.0.0") / "editor.exe");
  ASSERT_TRUE(rodando.rodando());
  // The newer version is only served: the flow's own refresh has to see it.
  v.editor = "1.0.1";
  servir(v);

  EstagiosLivres estagios{f()};
  // Passed by std::ref so the test reads the stages and sempre_livre the callback recorded.
  const FimMini fim = f().atualizar_e_abrir("editor", 0ms, std::ref(estagios));
  EXPECT_EQ(fim, FimMini{FimMini::NaoFechou{}});
  EXPECT_EQ(estagios.estagios, std::vector<EstagioMini>{EstagioMini::Esperando});
  EXPECT_TRUE(estagios.sempre_livre);
  EXPECT_EQ(estado_no_disco().instalados.at("editor").versao, "1.0.0");
  // The new version's folder never appears: nothing was downloaded or unpacked.
  EXPECT_FALSE(fs::exists(versao("editor", "1.0.1")));
  EXPECT_TRUE(tempo.pausas().empty());
}

// With nothing due, only the Abrindo stage is reported. reaberto says whether the app was started,
// and the running count shows each started process adds up.
TEST_F(BandejaEMini, MiniSemAtualizacaoDevidaSoAbre) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    bool reaberto;
    std::size_t rodando;  // editor 1.0.0 processes afterwards
  };
  publicar(que_rodam());
  // In this order: each case builds on the one before.
  const std::vector<Caso> casos = {
      {"nao instalado", [] {}, false, 0},
      {"mesma versao", [&] { instalado("editor"); }, true, 1},
      // The digest recorded at install stands for the catalog's.
      {"instalado mas fora do catalogo",
       [&] {
         Json cat = teste::catalogo_de_teste(numero_++);
         // Drops the editor's entry, leaving it installed but absent from the catalog.
         cat["apps"].erase(0);
         t.servir(teste::assinado_pela_raiz(cat));
       },
       true, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Runs on the state the previous row left, including its still-running process.
    c.preparar();
    EstagiosLivres estagios{f()};
    const FimMini fim = f().atualizar_e_abrir("editor", 120000ms, std::ref(estagios));
    EXPECT_EQ(fim, FimMini{FimMini::SemVersaoNova{c.reaberto}});
    EXPECT_EQ(estagios.estagios, std::vector<EstagioMini>{EstagioMini::Abrindo});
    EXPECT_TRUE(estagios.sempre_livre);
    // Two in the last row: the process from "mesma versao" is still running when the
    // out-of-catalog open starts another.
    EXPECT_EQ(rodando(exe_editor("1.0.0")), c.rodando);
  }
}

TEST_F(BandejaEMini, MiniComEstadoIlegivelFalhaSemRegistro) {
  teste::gravar(pasta_estado() / "estado.json", "{}");
  // A thousand read failures, so no retry inside the flow can read the state.
  pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kAcessoNegado, 1000, "estado.json");
  std::vector<EstagioMini> estagios;
  const FimMini fim =
      f().atualizar_e_abrir("editor", 120000ms, [&](EstagioMini e) { estagios.push_back(e); });
  pf::limpar_falhas();
  // Opening also needs the state, so nothing restarts and the code is "arquivo-em-uso".
  ASSERT_TRUE(std::holds_alternative<FimMini::Falhou>(fim.resultado));
  const auto& falhou = std::get<FimMini::Falhou>(fim.resultado);
  EXPECT_EQ(falhou.codigo, "arquivo-em-uso");
  EXPECT_FALSE(falhou.reaberto);
  EXPECT_EQ(estagios, std::vector<EstagioMini>{EstagioMini::Abrindo});
}

TEST_F(BandejaEMini, MiniIdForaDaRegra) {
  std::vector<EstagioMini> estagios;
  const FimMini fim =
      f().atualizar_e_abrir("../Apps", 0ms, [&](EstagioMini e) { estagios.push_back(e); });
  EXPECT_EQ(fim, (FimMini{FimMini::Falhou{"app-desconhecido", "", false}}));
  EXPECT_TRUE(estagios.empty());
}

TEST_F(BandejaEMini, MiniAtualizaEAbre) {
  publicar(que_rodam());
  instalado("editor");
  servir(que_rodam("1.0.1"));
  EstagiosLivres estagios{f()};
  const FimMini fim = f().atualizar_e_abrir("editor", 120000ms, std::ref(estagios));
  EXPECT_EQ(fim, FimMini{FimMini::Atualizado{}});
  EXPECT_EQ(estagios.estagios,
            (std::vector<EstagioMini>{EstagioMini::Esperando, EstagioMini::Atualizando,
                                      EstagioMini::Abrindo}));
  EXPECT_TRUE(estagios.sempre_livre);
  EXPECT_EQ(estado_no_disco().instalados.at("editor").versao, "1.0.1");
  // The data file holds the 1.0.1 text, so the new package was really unpacked.
  EXPECT_EQ(teste::ler(versao("editor", "1.0.1") / "dados" / "leia.txt"), "leia 1.0.1");
  EXPECT_EQ(rodando(exe_editor("1.0.1")), 1u);
  EXPECT_TRUE(estado_no_disco().instalados.at("editor").saudavel);
}

TEST_F(BandejaEMini, MiniSemInternetAbreAVersaoAntiga) {
  publicar(que_rodam());
  instalado("editor");
  // This first version of 1.0.1 is accepted, so the flow knows an update is due.
  publicar(que_rodam("1.0.1"));  // accepted and saved
  // Then nothing answers: no catalog, no package.
  for (const std::string alvo :
       {"/catalogo.json", "/catalogo.json.minisig", "/pacotes/editor-1.0.1.zip"}) {
    // Each target announces 1000 bytes with status 200, then closes with none sent, so the catalog
    // and the package both fail.
    teste::Resposta r;
    r.fechar_sem_aviso = true;
    r.travar_apos_cabecalho = false;
    r.status = 200;
    r.corpo = "";
    r.tamanho_anunciado = 1000;
    t.servidor().responder(alvo, r);
  }
  std::vector<EstagioMini> estagios;
  const FimMini fim =
      f().atualizar_e_abrir("editor", 120000ms, [&](EstagioMini e) { estagios.push_back(e); });
  ASSERT_TRUE(std::holds_alternative<FimMini::Falhou>(fim.resultado));
  const auto& falhou = std::get<FimMini::Falhou>(fim.resultado);
  EXPECT_EQ(falhou.codigo, "sem-internet");
  EXPECT_TRUE(falhou.reaberto);
  // The reason carried in the result is the same text the facade reports as the last failure.
  EXPECT_EQ(std::optional<std::string>(falhou.motivo), f().motivo_da_ultima_falha());
  EXPECT_FALSE(falhou.motivo.empty());
  EXPECT_EQ(estagios, (std::vector<EstagioMini>{EstagioMini::Esperando, EstagioMini::Atualizando,
                                                EstagioMini::Abrindo}));
  EXPECT_EQ(estado_no_disco().instalados.at("editor").versao, "1.0.0");
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 1u);
}

TEST_F(BandejaEMini, MiniMesmaVersaoReabre) {
  publicar(que_rodam());
  instalado("editor");
  // An empty stage callback is accepted; the flow runs without reporting stages.
  const FimMini fim = f().atualizar_e_abrir("editor", 120000ms, {});
  EXPECT_EQ(fim, FimMini{FimMini::SemVersaoNova{true}});
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 1u);
  EXPECT_TRUE(estado_no_disco().instalados.at("editor").saudavel);
}

TEST_F(BandejaEMini, BandejaAtualizaTodosQuandoLigado) {
  publicar({});
  instalado("editor");
  // Automatic apps are turned on before the new version is served.
  ASSERT_TRUE(f().apps_automaticos_definir(true).ok());
  Versoes v;
  v.editor = "1.0.1";
  servir(v, "1.0.1");
  auto r = f().verificar_para_bandeja();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_EQ(*r, (VerificacaoBandeja{"1.0.1", false, true, true}));
  // With automatic apps on, the tray check itself updates the editor to the served 1.0.1.
  EXPECT_EQ(estado_no_disco().instalados.at("editor").versao, "1.0.1");
}

}  // namespace
}  // namespace lirno::servico
