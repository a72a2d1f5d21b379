// Tests: the start-up sequence as a decision table over fake ports. Each row gives the
// arguments and the world, and expects the exit code and the exact trace of the ports
// and service operations that ran, in their order.
#include "src/programa/partida.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "nucleo/servico/servico.hpp"
#include "src/programa/desinstalacao.hpp"
#include "src/programa/portas_reais.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/programa/fachada_falsa.hpp"

namespace lirno::programa {
namespace {

namespace fs = std::filesystem;
using A = linha_de_comando::Argumentos;
using R = std::vector<std::string>;

// The path has a space in it and is compared in exe_esta_na_pasta, so any change of the path the
// sequence passes shows up.
constexpr const char* kExe = "/inst/Lirno Launcher/lnlauncher-app.exe";
// 32 lowercase hex digits; rows with 31 characters or with capitals show that the token check
// rejects both.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// Writes boxes into the same trace as the ports, so their order relative to the port calls is
// checked.
class CaixaFalsa final : public caixa_de_mensagem::CaixaDeMensagem {
 public:
  explicit CaixaFalsa(R& rastro) : rastro_(rastro) {}
  void informar(std::string_view titulo, std::string_view texto) override {
    rastro_.push_back("caixa:" + std::string(titulo) + ":" + std::string(texto));
  }

 private:
  R& rastro_;
};

// Flattens an Aplicacao into one line so the whole hand-off compares as a single trace entry.
// Absent optionals print "-", booleans print 1 or 0, and a missing facade adds " sem-fachada".
std::string descrever(const Aplicacao& a) {
  auto ou_traco = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
  std::string pendente = "-";
  if (a.pendente) {
    pendente =
        std::string(linha_de_comando::texto_da_acao(a.pendente->acao)) + ":" + a.pendente->id;
    if (a.pendente->erro) pendente += ":" + *a.pendente->erro;
  }
  return "aplicacao:modo=" + std::string(nome_do_modo(a.modo)) +
         " normal=" + std::to_string(a.partida_normal) + " tela=" + ou_traco(a.tela) +
         " pos=" + (a.pos_atualizacao ? a.pos_atualizacao->versao : "-") + " pendente=" + pendente +
         " atualizar_app=" + ou_traco(a.atualizar_app) + " bandeja=" + std::to_string(a.bandeja) +
         (a.fachada ? "" : " sem-fachada");
}

// One world per case. The defaults describe a launcher found, run from its own install folder,
// with every port succeeding.
struct Mundo {
  R rastro;
  // rastro is declared first, so it is built before the fake and the box, which keep references to
  // it.
  std::shared_ptr<teste::FachadaFalsa> fachada = std::make_shared<teste::FachadaFalsa>(rastro);
  CaixaFalsa caixa{rastro};
  // Resetting this models an executable path that could not be found; the sequence then skips the
  // folder check and the hand-over check.
  std::optional<fs::path> exe = fs::path(kExe);
  bool localizado = true;
  bool na_pasta = true;
  bool grava = true;
  FimDoFluxo fim_instalar = FimDoFluxo::Concluido;
  FimDoFluxo fim_desinstalar = FimDoFluxo::Concluido;
  bool realoca = true;
  bool reabre = true;

  // Every port captures this, so a Mundo must not be copied or moved once its ports exist; rodar
  // builds them fresh for each run.
  PortasDaPartida portas() {
    PortasDaPartida p;
    p.executavel = exe;
    p.gravar_versao = [this](const fs::path& f) {
      rastro.push_back("versao:" + f.string());
      return grava;
    };
    p.criar_fachada = [this] {
      rastro.push_back("fachada");
      return std::shared_ptr<servico::Fachada>(fachada);
    };
    // Only the folder is filled in: kExe's parent, which the exe_esta_na_pasta port checks.
    p.localizar_launcher = [this]() -> std::optional<LocaisDoLauncher> {
      rastro.push_back("localizar");
      if (!localizado) return std::nullopt;
      LocaisDoLauncher l;
      l.pasta = fs::path(kExe).parent_path();
      return l;
    };
    p.exe_esta_na_pasta = [this](const fs::path& pasta, const fs::path& e) {
      EXPECT_EQ(pasta, fs::path(kExe).parent_path());
      EXPECT_EQ(e, fs::path(kExe));
      rastro.push_back("na_pasta");
      return na_pasta;
    };
    p.instalar_launcher = [this](const fs::path& origem, const LocaisDoLauncher&,
                                 const Progresso& progresso) {
      progresso("copiando", 8);  // the silent flow's callback takes it and does nothing
      rastro.push_back("instalar:" + origem.string());
      return fim_instalar;
    };
    // Records whether a program-removal step was handed over and runs it first. Any end other than
    // Concluido from it is returned at once, so a failing removal decides the uninstall's exit.
    p.desinstalar_launcher = [this](const LocaisDoLauncher&, const RemocaoDeProgramas& remover,
                                    const Progresso& progresso) {
      progresso("atalhos", 10);
      rastro.push_back(remover ? "desinstalar_launcher:com-programas" : "desinstalar_launcher");
      if (remover) {
        if (FimDoFluxo f = remover(); f != FimDoFluxo::Concluido) return f;
      }
      return fim_desinstalar;
    };
    // Records the arguments after the program's own name, each preceded by a space, giving e.g.
    // "realocar:E: --desinstalar".
    p.realocar_desinstalador = [this](const fs::path& e, const A& args) {
      std::string texto = "realocar:" + e.string() + ":";
      for (const auto& a : args) texto += " " + a;
      rastro.push_back(texto);
      return realoca;
    };
    p.agendar_remocao_do_desinstalador = [this](const fs::path& e) {
      rastro.push_back("agendar:" + e.string());
    };
    p.aguardar_quem_realocou = [this](const fs::path& e) {
      rastro.push_back("aguardar:" + e.string());
    };
    p.reabrir_launcher = [this](const fs::path& e) {
      rastro.push_back("reabrir:" + e.string());
      return reabre;
    };
    p.caixa = &caixa;
    // Returns 77, distinct from the 0, 1 and 2 the flows return in these tables, so an exit of 77
    // means the sequence handed over to the application.
    p.executar_aplicacao = [this](Aplicacao a) {
      rastro.push_back(descrever(a));
      return 77;
    };
    return p;
  }

  // The program name is put in front like a real argv[0], so the tables list only the user's
  // arguments.
  int rodar(const A& args) {
    A completa{"lnlauncher-app.exe"};
    completa.insert(completa.end(), args.begin(), args.end());
    return executar_partida(completa, portas());
  }
};

struct Caso {
  const char* nome;
  A args;
  std::function<void(Mundo&)> preparar;
  int saida;
  R rastro;
};

const std::string E = kExe;
// The trace entry of the hand-over check; the sequence passes 1.0.0 as the version in these tests.
const std::string kTroca = "troca:" + E + ":1.0.0";
// The application description of a plain start: normal mode with nothing pending and no tray.
const std::string kAppNormal =
    "aplicacao:modo=normal normal=1 tela=- pos=- pendente=- atualizar_app=- bandeja=0";
const std::string kCaixaAberto = "caixa:Lirno Launcher:" + std::string(kTextoAppAberto);
const std::string kCaixaFalhou = "caixa:Lirno Launcher:" + std::string(kTextoNaoDesinstalou);

// Each case gets a fresh Mundo, so no setting or trace leaks into the next row; preparar may be
// null.
void rodar_tabela(const std::vector<Caso>& casos) {
  for (const Caso& c : casos) {
    Mundo m;
    if (c.preparar) c.preparar(m);
    EXPECT_EQ(m.rodar(c.args), c.saida) << c.nome;
    EXPECT_EQ(m.rastro, c.rastro) << c.nome;
  }
}

// --versao with exactly one file only writes the version file and never builds the facade.
// --desinstalar-app and --remover-programas build the facade and run one operation without
// locating the launcher. Any extra argument turns these into a normal start, shown by exit 77.
TEST(SequenciaDePartida, VersaoESaidasAntecipadas) {
  rodar_tabela({
      {"versao", {"--versao", "v.txt"}, nullptr, 0, {"versao:v.txt"}},
      {"versao que nao grava",
       {"--versao", "v.txt"},
       [](Mundo& m) { m.grava = false; },
       1,
       {"versao:v.txt"}},
      {"versao com mais um argumento nao eh consulta",
       {"--versao", "v.txt", "x"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"desinstalar app",
       {"--desinstalar-app", "editor"},
       nullptr,
       0,
       {"fachada", "desinstalar:editor"}},
      {"app desconhecido conta como feito",
       {"--desinstalar-app", "editor"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "app-desconhecido"; },
       0,
       {"fachada", "desinstalar:editor"}},
      {"app aberto",
       {"--desinstalar-app", "editor"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "em-uso"; },
       2,
       {"fachada", "desinstalar:editor", kCaixaAberto}},
      {"app aberto em silencio",
       {"--desinstalar-app", "editor", "--silencioso"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "em-uso"; },
       2,
       {"fachada", "desinstalar:editor"}},
      {"servico nao configurado",
       {"--desinstalar-app", "editor"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "nao-configurado"; },
       1,
       {"fachada", "desinstalar:editor", kCaixaFalhou}},
      {"arquivo em uso nao eh app aberto",
       {"--desinstalar-app", "editor"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "arquivo-em-uso"; },
       1,
       {"fachada", "desinstalar:editor", kCaixaFalhou}},
      {"falha em silencio",
       {"--desinstalar-app", "editor", "--silencioso"},
       [](Mundo& m) { m.fachada->codigo_desinstalar = "sistema"; },
       1,
       {"fachada", "desinstalar:editor"}},
      {"remover programas", {"--remover-programas"}, nullptr, 0, {"fachada", "remover_todos"}},
      {"remover programas com app em uso",
       {"--remover-programas"},
       [](Mundo& m) { m.fachada->codigo_remover_todos = "em-uso"; },
       2,
       {"fachada", "remover_todos"}},
      {"remover programas sem servico",
       {"--remover-programas"},
       [](Mundo& m) { m.fachada->codigo_remover_todos = "nao-configurado"; },
       1,
       {"fachada", "remover_todos"}},
      {"remover programas nao aceita mais nada",
       {"--remover-programas", "--silencioso"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
  });
}

// Outside its folder the launcher runs as the installer. Without a location the folder check is
// skipped, and without an executable path the hand-over check is skipped too. --silencioso acts
// only outside the folder, and the exit follows FimDoFluxo: EmUso gives 2, Outro gives 1.
TEST(SequenciaDePartida, ModosEFluxosSilenciosos) {
  const auto fora = [](Mundo& m) { m.na_pasta = false; };
  const std::string app_instalar =
      "aplicacao:modo=instalar normal=0 tela=- pos=- pendente=- atualizar_app=- bandeja=0";
  const std::string app_desinstalar =
      "aplicacao:modo=desinstalar normal=0 tela=- pos=- pendente=- atualizar_app=- bandeja=0";
  // --desinstalar inside the folder relocates with all arguments in their order and exits. Outside
  // the folder, or without a location, it opens the uninstall page and schedules removal after the
  // application returns. The silent uninstall first waits for its starter and schedules removal
  // even when it fails.
  rodar_tabela({
      {"instalado", {}, nullptr, 77, {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"fora da pasta: instalador",
       {},
       fora,
       77,
       {"fachada", "localizar", "na_pasta", app_instalar}},
      {"sem local: normal, sem passo silencioso",
       {"--silencioso"},
       [](Mundo& m) { m.localizado = false; },
       77,
       {"fachada", "localizar", kTroca, kAppNormal}},
      {"sem caminho do executavel: normal, sem troca",
       {},
       [](Mundo& m) { m.exe.reset(); },
       77,
       {"fachada", "localizar", kAppNormal}},
      {"silencioso numa partida normal nao faz nada",
       {"--silencioso"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"instalacao silenciosa",
       {"--silencioso"},
       fora,
       0,
       {"fachada", "localizar", "na_pasta", "instalar:" + E}},
      {"instalacao silenciosa em uso",
       {"--silencioso"},
       [&](Mundo& m) {
         fora(m);
         m.fim_instalar = FimDoFluxo::EmUso;
       },
       2,
       {"fachada", "localizar", "na_pasta", "instalar:" + E}},
      {"instalacao silenciosa falha",
       {"--silencioso"},
       [&](Mundo& m) {
         fora(m);
         m.fim_instalar = FimDoFluxo::Outro;
       },
       1,
       {"fachada", "localizar", "na_pasta", "instalar:" + E}},
      {"desinstalador na pasta se realoca",
       {"--desinstalar"},
       nullptr,
       0,
       {"fachada", "localizar", "na_pasta", "realocar:" + E + ": --desinstalar"}},
      {"tambem em silencio",
       {"--silencioso", "--desinstalar", "--abrir", "x1"},
       nullptr,
       0,
       {"fachada", "localizar", "na_pasta",
        "realocar:" + E + ": --silencioso --desinstalar --abrir x1"}},
      {"realocacao que falha",
       {"--desinstalar"},
       [](Mundo& m) { m.realoca = false; },
       1,
       {"fachada", "localizar", "na_pasta", "realocar:" + E + ": --desinstalar"}},
      {"desinstalador fora da pasta abre a pagina",
       {"--desinstalar"},
       fora,
       77,
       {"fachada", "localizar", "na_pasta", app_desinstalar, "agendar:" + E}},
      {"sem local o desinstalador abre a pagina",
       {"--desinstalar", "--silencioso"},
       [](Mundo& m) { m.localizado = false; },
       77,
       {"fachada", "localizar", app_desinstalar, "agendar:" + E}},
      {"desinstalacao silenciosa",
       {"--desinstalar", "--silencioso"},
       fora,
       0,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher",
        "agendar:" + E}},
      {"desinstalacao silenciosa em uso",
       {"--desinstalar", "--silencioso"},
       [&](Mundo& m) {
         fora(m);
         m.fim_desinstalar = FimDoFluxo::EmUso;
       },
       2,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher",
        "agendar:" + E}},
      {"desinstalacao silenciosa falha",
       {"--desinstalar", "--silencioso"},
       [&](Mundo& m) {
         fora(m);
         m.fim_desinstalar = FimDoFluxo::Outro;
       },
       1,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher",
        "agendar:" + E}},
      {"com programas",
       {"--desinstalar", "--silencioso", "--com-programas"},
       fora,
       0,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher:com-programas",
        "remover_todos", "agendar:" + E}},
      {"com programas abertos",
       {"--com-programas", "--desinstalar", "--silencioso"},
       [&](Mundo& m) {
         fora(m);
         m.fachada->codigo_remover_todos = "em-uso";
       },
       2,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher:com-programas",
        "remover_todos", "agendar:" + E}},
      {"com programas sem servico",
       {"--desinstalar", "--silencioso", "--com-programas"},
       [&](Mundo& m) {
         fora(m);
         m.fachada->codigo_remover_todos = "nao-configurado";
       },
       1,
       {"fachada", "localizar", "na_pasta", "aguardar:" + E, "desinstalar_launcher:com-programas",
        "remover_todos", "agendar:" + E}},
  });
}

// A hand-over that was undone relaunches the restored executable and exits 0; if the relaunch
// fails the start goes on. A failed hand-over check is ignored. A direct open that succeeds ends
// with 0, while one that fails hands its code to the application as pending.
TEST(SequenciaDePartida, TrocaPosAtualizacaoEPedidos) {
  const auto fora = [](Mundo& m) { m.na_pasta = false; };
  // A valid post-update start skips the hand-over check and the direct open, has normal=0 and
  // keeps the request and tray flag. A short or uppercase token, or a two-part version, falls back
  // to a normal start. The installer keeps the post-update data but drops --atualizar-app.
  rodar_tabela({
      {"troca desfeita relanca o restaurado",
       {},
       [](Mundo& m) { m.fachada->troca_desfeita = true; },
       0,
       {"fachada", "localizar", "na_pasta", kTroca, "reabrir:" + E}},
      {"relancamento que falha segue",
       {},
       [](Mundo& m) {
         m.fachada->troca_desfeita = true;
         m.reabre = false;
       },
       77,
       {"fachada", "localizar", "na_pasta", kTroca, "reabrir:" + E, kAppNormal}},
      {"verificacao que falha segue",
       {},
       [](Mundo& m) { m.fachada->codigo_troca = "arquivo-em-uso"; },
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"abrir direto",
       {"--abrir", "editor"},
       nullptr,
       0,
       {"fachada", "localizar", "na_pasta", kTroca, "abrir:editor"}},
      {"abrir direto que falha guarda o codigo",
       {"lirno-launcher://abrir?app=editor"},
       [](Mundo& m) { m.fachada->codigo_abrir = "nao-instalado"; },
       77,
       {"fachada", "localizar", "na_pasta", kTroca, "abrir:editor",
        "aplicacao:modo=normal normal=1 tela=- pos=- pendente=abrir:editor:nao-instalado "
        "atualizar_app=- bandeja=0"}},
      {"atualizar fica pendente",
       {"lirno-launcher://atualizar?app=editor", "--bandeja"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca,
        "aplicacao:modo=normal normal=1 tela=- pos=- pendente=atualizar:editor "
        "atualizar_app=- bandeja=1"}},
      {"atualizar app",
       {"--atualizar-app", "editor", "--esperar-pid", "77"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca,
        "aplicacao:modo=normal normal=1 tela=- pos=- pendente=- atualizar_app=editor "
        "bandeja=0"}},
      {"instalador guarda o pedido sem abrir",
       {"--abrir", "editor", "--tela", "fim"},
       fora,
       77,
       {"fachada", "localizar", "na_pasta",
        "aplicacao:modo=instalar normal=0 tela=fim pos=- pendente=abrir:editor "
        "atualizar_app=- bandeja=0"}},
      {"instalador ignora atualizar-app",
       {"--atualizar-app", "editor"},
       fora,
       77,
       {"fachada", "localizar", "na_pasta",
        "aplicacao:modo=instalar normal=0 tela=- pos=- pendente=- atualizar_app=- bandeja=0"}},
      {"pos-atualizacao valida: sem troca, sem abrir, sem instancia unica",
       {"--pos-atualizacao", "1.2.0", kToken, "--abrir", "editor", "--bandeja"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta",
        "aplicacao:modo=normal normal=0 tela=- pos=1.2.0 pendente=abrir:editor "
        "atualizar_app=- bandeja=1"}},
      {"token de 31 caracteres: partida normal",
       {"--pos-atualizacao", "1.2.0", kToken.substr(1), "--abrir", "editor"},
       nullptr,
       0,
       {"fachada", "localizar", "na_pasta", kTroca, "abrir:editor"}},
      {"token com maiuscula: partida normal",
       {"--pos-atualizacao", "1.2.0", "0123456789ABCDEF0123456789abcdef"},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"versao ruim: partida normal",
       {"--pos-atualizacao", "1.2", kToken},
       nullptr,
       77,
       {"fachada", "localizar", "na_pasta", kTroca, kAppNormal}},
      {"pos-atualizacao num instalador",
       {"--pos-atualizacao", "1.2.0", kToken},
       fora,
       77,
       {"fachada", "localizar", "na_pasta",
        "aplicacao:modo=instalar normal=0 tela=- pos=1.2.0 pendente=- atualizar_app=- "
        "bandeja=0"}},
  });
}

// Until the windows exist: the hand-over start confirms with its own version, or gives
// way; every other start ends as an application that could not be built.
TEST(SequenciaDePartida, AplicacaoSemJanelas) {
  R rastro;
  auto fachada = std::make_shared<teste::FachadaFalsa>(rastro);
  Aplicacao app;
  app.fachada = fachada;
  // Without post-update data no facade call is made and the result is kSaidaSemAplicacao.
  EXPECT_EQ(executar_sem_janelas(app), kSaidaSemAplicacao);
  EXPECT_TRUE(rastro.empty());

  // With post-update data the confirmation receives the version, the token and the current version
  // 1.0.0.
  app.pos_atualizacao = linha_de_comando::PosAtualizacao{"1.2.0", kToken};
  EXPECT_EQ(executar_sem_janelas(app), kSaidaSemAplicacao);
  fachada->troca_confirmada = false;
  // A refused confirmation makes this start give way and exit kSaidaFeito, while an accepted one
  // still ends as an application that could not be built.
  EXPECT_EQ(executar_sem_janelas(app), kSaidaFeito);
  // Two entries, one per run with post-update data; the first run without it recorded nothing.
  EXPECT_EQ(rastro,
            (R{"confirmar:1.2.0:" + kToken + ":1.0.0", "confirmar:1.2.0:" + kToken + ":1.0.0"}));
}

// A set of construction texts that criar_fachada accepts as configured; each case below changes a
// single field.
TextosDeConstrucao textos_validos() {
  return {"CHAVE1",    "https://baixar.exemplo/catalogo.json", "baixar.exemplo",
          "exemplo",   "loja=chrome-extension://abc/",         "CHAVEL",
          "1793777148"};
}

// The real factory picks the stub, silently, for every configuration that must not run
// the real service.
TEST(SequenciaDePartida, EscolhaDoStub) {
  teste::AmbienteDeTeste amb;
  struct Escolha {
    const char* nome;
    std::function<void(TextosDeConstrucao&)> mudar;
    bool stub;
  };
  // A "teste=" origin with its '=' picks the stub, while a bare "teste" is discarded and the rest
  // stays valid. A catalog address under /teste/, an empty or blank list, or a non-numeric floor
  // also picks the stub.
  const Escolha casos[] = {
      {"configurado", nullptr, false},
      {"origem teste",
       [](TextosDeConstrucao& t) { t.origens_nm = "loja=x,teste=chrome-extension://t/"; }, true},
      {"teste sem igual eh descartado",
       [](TextosDeConstrucao& t) { t.origens_nm = "loja=x,teste"; }, false},
      {"endereco de teste",
       [](TextosDeConstrucao& t) { t.url_catalogo = "https://baixar.exemplo/teste/catalogo.json"; },
       true},
      {"sem chaves", [](TextosDeConstrucao& t) { t.chaves_raiz = ""; }, true},
      {"sem hosts", [](TextosDeConstrucao& t) { t.hosts_download = " "; }, true},
      {"sem dominios", [](TextosDeConstrucao& t) { t.dominios = ","; }, true},
      {"piso nao numerico", [](TextosDeConstrucao& t) { t.emitido_minimo = "179377714x"; }, true},
  };
  for (const Escolha& c : casos) {
    TextosDeConstrucao t = textos_validos();
    if (c.mudar) c.mudar(t);
    // The factory never returns null: every configuration gets either the stub or the real
    // service.
    const auto f = criar_fachada(t);
    ASSERT_NE(f, nullptr) << c.nome;
    EXPECT_EQ(dynamic_cast<servico::NaoConfigurado*>(f.get()) != nullptr, c.stub) << c.nome;
    EXPECT_EQ(dynamic_cast<servico::Servico*>(f.get()) != nullptr, !c.stub) << c.nome;
  }
  // A relative LOCALAPPDATA also selects the stub even when every text is valid.
  amb.definir("LOCALAPPDATA", "relativo");
  EXPECT_NE(dynamic_cast<servico::NaoConfigurado*>(criar_fachada(textos_validos()).get()), nullptr);

  // Through the sequence: the stub's "nao-configurado" is one more failure of the flow.
  R rastro;
  CaixaFalsa caixa(rastro);
  // Only the facade and the box are set: the two early-exit flows below use no other port.
  PortasDaPartida p;
  TextosDeConstrucao teste = textos_validos();
  teste.origens_nm = "teste=x";
  p.criar_fachada = [teste] { return criar_fachada(teste); };
  p.caixa = &caixa;
  EXPECT_EQ(executar_partida({"p", "--desinstalar-app", "editor"}, p), 1);
  EXPECT_EQ(executar_partida({"p", "--remover-programas"}, p), 1);
  // Only --desinstalar-app, run without --silencioso, shows a box; --remover-programas exits 1
  // without one.
  EXPECT_EQ(rastro, R{kCaixaFalhou});
}

}  // namespace
}  // namespace lirno::programa
