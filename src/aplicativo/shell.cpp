// The desktop application assembled. Threads never touch GTK, WebKit, the tray or the
// notifications: they post to the main queue, whose order is the order things happen in
// (the set-up before any hand-over, "catalogo-verificado" before "verificado", the mini
// window's creation before its closing). The process ends with _exit after the loop.
#include "src/aplicativo/shell.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "nucleo/launcher/parada.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/instancia_unica.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/pasta_do_usuario.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/relogio.hpp"
#include "src/aplicacao/configuracao_app.hpp"
#include "src/aplicacao/permissoes.hpp"
#include "src/aplicativo/configurar.hpp"
#include "src/aplicativo/segunda_instancia.hpp"
#include "src/aplicativo/tarefas_de_partida.hpp"
#include "src/ativos/tabela.hpp"
#include "src/bandeja/bandeja.hpp"
#include "src/bandeja/menu.hpp"
#include "src/bandeja/verificacao.hpp"
#include "src/comandos/contrato_json.hpp"
#include "src/janelas/janelas.hpp"
#include "src/mini/fluxo_mini.hpp"
#include "src/programa/desinstalacao.hpp"
#include "src/programa/portas_reais.hpp"

namespace lirno::aplicativo {

namespace fs = std::filesystem;
using janelas::kMini;
using janelas::kPrincipal;

namespace {

// Path of the launcher icon inside the bundled UI assets.
constexpr std::string_view kIcone = "/logos/launcher-icone.png";
// File name under which the icon bytes are written into the private folder for the tray.
constexpr std::string_view kArquivoIcone = "lirno-launcher.png";
// 8 × 1024 × 1024 = 8,388,608 bytes.
constexpr std::size_t kPilhaDoContexto = 8 * 1024 * 1024;

// Flushed at once because the process ends through `terminar_processo` rather than a normal return
// from main.
void escrever_erro(const std::string& texto) {
  std::fputs(texto.c_str(), stderr);
  std::fflush(stderr);
}

// The thread is detached and never joined. Its captures of `this` stay valid because the Shell is
// never destroyed.
void em_segundo_plano(std::function<void()> f) { std::thread(std::move(f)).detach(); }

// True only on the thread that owns GLib's default main context, the one the loop runs on.
bool na_thread_principal() { return g_main_context_is_owner(g_main_context_default()); }

// The application's context (its configuration and the resolved permission table) is
// built on a thread with an 8 MiB stack while the main thread waits.
bool gerar_contexto() {
  // The built values are discarded. What remains is the permission table's one-time static
  // initialisation, done on this thread. A malformed built-in value aborts in here. The return
  // value of `pthread_attr_setstacksize` is not checked.
  pthread_attr_t atributos;
  if (pthread_attr_init(&atributos) != 0) return false;
  pthread_attr_setstacksize(&atributos, kPilhaDoContexto);
  pthread_t fio;
  // The unary '+' turns the captureless lambda into the plain function pointer that
  // `pthread_create` needs.
  auto corpo = +[](void*) -> void* {
    (void)aplicacao::montar_configuracao_app();
    (void)aplicacao::montar_info_pacote();
    (void)aplicacao::tabela_resolvida();
    return nullptr;
  };
  const bool criado = pthread_create(&fio, &atributos, corpo, nullptr) == 0;
  pthread_attr_destroy(&atributos);
  if (!criado) {
    escrever_erro("unable to create thread with 8MiB stack\n");
    return false;
  }
  // The main thread goes on only after the context thread has finished. A failed join also counts
  // as failure.
  return pthread_join(fio, nullptr) == 0;
}

// Owns every part of the running desktop application. It lives on the main thread, and background
// threads reach it only by posting to `laco_`'s queue.
class Shell {
 public:
  Shell(programa::Aplicacao app, std::optional<fs::path> pasta_privada)
      : app_(std::move(app)),
        pasta_privada_(std::move(pasta_privada)),
        laco_(janelas::Laco::do_processo()),
        registro_(plataforma::Registro::do_usuario()) {}

  // The construction order matters. The bridge needs the table, the policy and the queue. The
  // windows need the bridge. The command layer's ports reach `ponte_` and `janelas_`. The mini
  // flow needs the command context. The call ends the process through `terminar_processo` instead
  // of returning to the caller.
  int executar(const FabricaDeComandos& fabrica,
               std::unique_ptr<plataforma::InstanciaPrimaria> primaria,
               ObservadorDoShell observador) {
    observador_ = std::move(observador);
    ponte_ =
        std::make_unique<ponte::Ponte>(ativos::arquivos_ui(), aplicacao::tabela_resolvida(),
                                       std::string(aplicacao::kPoliticaDeConteudo), laco_.fila());
    janelas_ =
        std::make_unique<janelas::Janelas>(*ponte_, app_.modo, bandeja_ativa_, [this] { sair(0); });
    // A missing asset leaves `icone_` empty, so windows keep the default icon and the tray gets no
    // icon file.
    if (auto png = ativos::arquivos_ui().obter(kIcone)) {
      icone_ = std::string(png->begin(), png->end());
      janelas::Janelas::definir_icone_padrao(icone_);
    }
    // From here on every end of the application goes through the command layer's exit.
    comandos_ = fabrica(app_, portas_do_shell());
    ponte_->definir_despachante(comandos_.despachante.get());
    mini_ = std::make_unique<mini::FluxoMini>(comandos_.contexto->mini, portas_do_mini());

    // First in the queue: no hand-over is handled before the windows exist.
    laco_.fila().postar([this] { configurar(); });
    if (primaria) {
      primaria_ = std::move(primaria);
      // Waits for later launches until `aguardar` returns nothing. Each message is moved into a
      // task on the main queue, so hand-overs are handled in arrival order, on the main thread.
      em_segundo_plano([this] {
        while (auto m = primaria_->aguardar()) {
          laco_.fila().postar([this, args = std::move(m->argumentos)] {
            tratar_segunda_instancia(args, portas_da_segunda_instancia());
          });
        }
      });
    }
    // Blocks until something ends the loop, and gives its exit code.
    const int codigo = laco_.executar();
    // Even a start whose set-up failed ends here: WebKit's own threads are running by now.
    // An uninstaller copy whose window could not open still takes itself away.
    if (falha_na_configuracao_ && app_.modo == programa::Modo::Desinstalar) {
      const fs::path& exe = plataforma::caminho_do_executavel();
      if (!exe.empty()) programa::agendar_remocao_do_desinstalador(exe);
    }
    janelas::terminar_processo(codigo);
  }

 private:
  // Every end of the application, from tray, window or task, goes through here, so the command
  // layer's exit handles it once it exists.
  void sair(int codigo) {
    if (comandos_.sair) {
      comandos_.sair(codigo);
    } else {
      laco_.encerrar(codigo);
    }
  }

  // On failure the error goes to stderr, the failure is recorded for the uninstaller case, and the
  // application exits with `kSaidaSemAplicacao`. The observer runs only after a successful set-up.
  void configurar() {
    CapturasConfiguracao c;
    c.atualizar_app = app_.atualizar_app;
    c.pos_atualizacao = app_.pos_atualizacao;
    c.bandeja = app_.bandeja;
    c.modo = app_.modo;
    auto r = configurar_app(c, portas_da_configuracao(), bandeja_ativa_);
    if (!r) {
      escrever_erro("Failed to setup app: " + r.erro() + "\n");
      falha_na_configuracao_ = true;
      sair(programa::kSaidaSemAplicacao);
      return;
    }
    if (observador_) observador_(*janelas_);
  }

  // The ports capture `this`. The ones that start work hand it to detached threads, so the set-up
  // itself does not block the main loop.
  PortasDaConfiguracao portas_da_configuracao() {
    PortasDaConfiguracao p;
    p.criar_janela = [this](const janelas::DescricaoJanela& d) { return janelas_->criar(d); };
    p.monitor = [] { return janelas::monitor_primario(); };
    p.pasta_temporaria = [this] { return pasta_privada_; };
    p.criar_bandeja = [this] { return criar_bandeja(); };
    p.mostrar_principal = [this] { mostrar_principal(); };
    p.iniciar_verificacao_periodica = [this] {
      // `app_.fachada` is captured by value into the thread. The waiter given to the checker
      // sleeps for the asked time and answers true each time.
      em_segundo_plano([this, f = app_.fachada] {
        bandeja::verificar_periodicamente(*f, portas_da_verificacao(),
                                          [](std::chrono::milliseconds d) {
                                            plataforma::esperar(d);
                                            return true;
                                          });
      });
    };
    p.iniciar_parar_outros = [this] {
      em_segundo_plano([this] { tarefa_parar_outros(portas_das_tarefas()); });
    };
    p.iniciar_reregistrar = [this] {
      em_segundo_plano([this] { tarefa_reregistrar(portas_das_tarefas()); });
    };
    p.iniciar_pos_atualizacao = [this](const linha_de_comando::PosAtualizacao& pos) {
      em_segundo_plano([this, f = app_.fachada, pos] {
        tarefa_pos_atualizacao(portas_das_tarefas(), *f, pos.versao, pos.token);
      });
    };
    // The launch request passes true. The handed-over request at `portas_da_segunda_instancia`
    // passes false. These match the headers' notes that the first ends the process and the second
    // does not.
    p.iniciar_mini = [this](const std::string& id) { mini_->iniciar(app_.fachada, id, true); };
    return p;
  }

  // --- windows -----------------------------------------------------------------------

  void mostrar_principal() { janelas_->mostrar(kPrincipal); }
  // May be called from any thread, because the showing itself runs on the main queue.
  void postar_mostrar_principal() {
    laco_.fila().postar([this] { mostrar_principal(); });
  }

  // --- tray ---------------------------------------------------------------------------

  bool criar_bandeja() {
    // The icon file is written only when both the private folder and the icon bytes exist. If the
    // write fails, the tray is created without a file path.
    std::optional<fs::path> arquivo_icone;
    if (pasta_privada_ && !icone_.empty()) {
      const fs::path destino = *pasta_privada_ / kArquivoIcone;
      if (plataforma::escrever_arquivo(destino, icone_)) arquivo_icone = destino;
    }
    const auto itens = bandeja::montar_itens_menu(*app_.fachada);
    // The catalog window stays unmapped while the tray waits for the watcher's answer (the
    // wait turns the main loop): a close request meanwhile would be judged before anyone
    // knows whether a tray stands.
    GtkWidget* principal = GTK_WIDGET(janelas_->janela(kPrincipal));
    // A window that does not exist yet or is already hidden is left as it is. Only a visible one
    // is hidden and shown again.
    const bool visivel = principal != nullptr && gtk_widget_get_visible(principal);
    if (visivel) gtk_widget_hide(principal);
    bandeja_ = bandeja::Bandeja::criar(
        itens, [this](const std::string& id) { tratar_menu_bandeja(id); }, arquivo_icone);
    if (visivel) gtk_widget_show(principal);
    // False when `Bandeja::criar` gives null, which `configurar_app` turns into `bandeja_ativa_`
    // false.
    return bandeja_ != nullptr;
  }

  // Menu actions arrive on the main thread. Checking for updates and opening an app go to
  // background threads, while showing the window and exiting stay here.
  void tratar_menu_bandeja(const std::string& id) {
    const auto acao = bandeja::acao_do_menu(id);
    if (std::holds_alternative<bandeja::Sair>(acao)) {
      sair(0);
    } else if (std::holds_alternative<bandeja::VerificarAgora>(acao)) {
      em_segundo_plano([this, f = app_.fachada] {
        bandeja::verificar_atualizacoes(*f, portas_da_verificacao(), true);
      });
    } else if (std::holds_alternative<bandeja::MostrarPrincipal>(acao)) {
      mostrar_principal();
    } else if (const auto* abrir = std::get_if<bandeja::AbrirApp>(&acao)) {
      em_segundo_plano([this, f = app_.fachada, id = abrir->id] { abrir_app_da_bandeja(*f, id); });
    }
  }

  // Runs on a background thread. A failed open becomes an "entrada" event with the Abrir action,
  // the id and the error code, so the catalog page can show it. The window is then shown through
  // the queue.
  void abrir_app_da_bandeja(servico::Fachada& fachada, const std::string& id) {
    auto r = fachada.abrir(id);
    if (r) return;
    linha_de_comando::Entrada e{linha_de_comando::Acao::Abrir, id, std::string(r.erro().codigo)};
    (void)ponte_->emitir(kEventoEntrada, comandos::serializar_entrada(e));
    postar_mostrar_principal();
  }

  // Builds the items on the calling thread; only the newest build reaches the icon.
  void refazer_menu_aqui() {
    // Without a tray there is no menu to rebuild.
    if (!bandeja_ativa_.load()) return;
    // The atomic counter numbers each build across threads. If builds 3 and 4 race and 4 is
    // applied first, 3 is dropped on arrival because 3 <= 4.
    const auto geracao = ++geracao_menu_;
    auto itens = bandeja::montar_itens_menu(*app_.fachada);
    laco_.fila().postar([this, geracao, itens = std::move(itens)] {
      // `bandeja_` is checked because a build can arrive before the tray exists or after it
      // failed.
      if (!bandeja_ || geracao <= menu_aplicado_) return;
      menu_aplicado_ = geracao;
      bandeja_->definir_menu(itens);
    });
  }

  // These ports are called from checker threads. Each one touching the tray or notifications posts
  // to the main queue instead of acting where it runs.
  bandeja::PortasDaVerificacao portas_da_verificacao() {
    bandeja::PortasDaVerificacao p;
    p.definir_dica = [this](std::string dica) {
      laco_.fila().postar([this, dica = std::move(dica)] {
        if (bandeja_) bandeja_->definir_dica(dica);
      });
    };
    p.notificar = [this](std::string titulo, std::string corpo) {
      laco_.fila().postar([titulo = std::move(titulo), corpo = std::move(corpo)] {
        bandeja::notificar(titulo, corpo);
      });
    };
    p.mostrar_principal = [this] { postar_mostrar_principal(); };
    p.refazer_menu = [this] { refazer_menu_aqui(); };
    // Events from the checker carry no data, so the payload is JSON null.
    p.emitir = [this](std::string_view evento) { (void)ponte_->emitir(evento, "null"); };
    return p;
  }

  // --- mini flow, second instance, start-up threads -------------------------------------

  mini::PortasDoMini portas_do_mini() {
    mini::PortasDoMini p;
    p.janela_existe = [this] { return janelas_->existe(kMini); };
    // The window is created on the main thread, and `pronta` receives whether that worked. If the
    // queue refuses the post, `pronta(false)` runs at once on the caller's thread.
    p.pedir_janela = [this](std::function<void(bool)> pronta) {
      const bool postado = laco_.fila().postar(
          [this, pronta] { pronta(janelas_->criar(janelas::janela_mini()).ok()); });
      if (!postado) pronta(false);
    };
    // Closing goes through the command context, the same path the page's own "mini_fechar" takes.
    p.fechar = [this] { comandos::fechar_mini(*comandos_.contexto); };
    p.iniciar_thread = [](std::function<void()> f) { em_segundo_plano(std::move(f)); };
    p.dormir = [](std::chrono::milliseconds d) { plataforma::esperar(d); };
    return p;
  }

  PortasDaSegundaInstancia portas_da_segunda_instancia() {
    PortasDaSegundaInstancia p;
    p.iniciar_mini = [this](const std::string& id) { mini_->iniciar(app_.fachada, id, false); };
    p.emitir_entrada = [this](const linha_de_comando::Entrada& e) {
      (void)ponte_->emitir(kEventoEntrada, comandos::serializar_entrada(e));
    };
    p.mostrar_principal = [this] { mostrar_principal(); };
    return p;
  }

  PortasDasTarefas portas_das_tarefas() {
    PortasDasTarefas p;
    p.localizar_launcher = [] { return localizar_launcher(); };
    // An empty executable path is reported as nothing rather than as an empty path.
    p.executavel = []() -> std::optional<fs::path> {
      const fs::path& exe = plataforma::caminho_do_executavel();
      if (exe.empty()) return std::nullopt;
      return exe;
    };
    p.exe_esta_na_pasta = [](const fs::path& pasta, const fs::path& exe) {
      return exe_esta_na_pasta(pasta, exe);
    };
    // Launches started after this one are handing their requests over to it: spared.
    p.parar_outras_instancias = [](const LocaisDoLauncher& l, std::uint32_t pid) {
      launcher::parar_instancias_anteriores(l, pid);
    };
    // The launcher's own registration comes with its self-install; until then there is
    // nothing to write again.
    p.registrar_launcher = [](const LocaisDoLauncher&) {};
    // Any filesystem error, including a missing file, gives nothing instead of throwing.
    p.tamanho_do_arquivo = [](const fs::path& arquivo) -> std::optional<std::uint64_t> {
      std::error_code ec;
      const auto n = fs::file_size(arquivo, ec);
      if (ec) return std::nullopt;
      return static_cast<std::uint64_t>(n);
    };
    p.registro = &registro_;
    p.pid = static_cast<std::uint32_t>(plataforma::pid_atual());
    // A task's request to end goes through `sair`, so it passes the command layer's exit rather
    // than ending the process at once.
    p.terminar_processo = [this](int codigo) { sair(codigo); };
    return p;
  }

  // Runs `f` on the main thread and answers its result: at once there, else posted and
  // waited for; `falha` when the loop no longer takes work or does not answer in time.
  template <typename T>
  T no_laco(std::function<T()> f, T falha) {
    // Waiting on the main thread for work queued on that same thread would never finish, so the
    // work runs directly instead.
    if (na_thread_principal()) return f();
    auto promessa = std::make_shared<std::promise<T>>();
    auto futuro = promessa->get_future();
    // The promise is shared because the task may run after the waiter gave up at the timeout. It
    // then sets a value nobody reads, on a promise that is still alive.
    if (!laco_.fila().postar([f = std::move(f), promessa] { promessa->set_value(f()); }))
      return falha;
    // After five seconds without an answer, the caller gets `falha`.
    if (futuro.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return falha;
    return futuro.get();
  }

  // Must run on the main thread, as GTK requires, so callers reach it only through `no_laco`.
  comandos::Visibilidade visibilidade_principal() {
    GtkWindow* w = janelas_->janela(kPrincipal);
    if (w == nullptr) return comandos::Visibilidade::Ausente;
    return gtk_widget_get_visible(GTK_WIDGET(w)) ? comandos::Visibilidade::Visivel
                                                 : comandos::Visibilidade::Oculta;
  }

  PortasDoShell portas_do_shell() {
    PortasDoShell p;
    // Ends the loop directly. This is the lower layer under the command layer's own exit.
    p.encerrar_laco = [this](int codigo) { laco_.encerrar(codigo); };
    p.visibilidade_principal = [this] {
      return no_laco<comandos::Visibilidade>([this] { return visibilidade_principal(); },
                                             comandos::Visibilidade::Falhou);
    };
    p.arrastar_janela = [this](std::string_view rotulo) {
      return no_laco<bool>([this, r = std::string(rotulo)] { return janelas_->arrastar(r); },
                           false);
    };
    // Fire and forget: the closing request is posted, and its outcome is not waited for.
    p.fechar_janela_mini = [this] {
      laco_.fila().postar([this] { janelas_->pedir_fechamento(kMini); });
    };
    // The menu items are built on a fresh thread, and only the result is posted back to the main
    // queue.
    p.refazer_menu_bandeja = [this] { em_segundo_plano([this] { refazer_menu_aqui(); }); };
    p.emitir = [this](std::string_view nome, std::string_view payload) {
      return ponte_->emitir(nome, payload);
    };
    return p;
  }

  programa::Aplicacao app_;
  std::optional<fs::path> pasta_privada_;
  // The process-wide loop, whose queue is the only way other threads reach GTK.
  janelas::Laco& laco_;
  plataforma::Registro registro_;
  // Shared with `janelas_` and written by `configurar_app`. It is atomic because checker threads
  // read it in `refazer_menu_aqui`.
  std::atomic<bool> bandeja_ativa_{false};
  bool falha_na_configuracao_ = false;
  std::string icone_;
  std::unique_ptr<ponte::Ponte> ponte_;
  std::unique_ptr<janelas::Janelas> janelas_;
  std::unique_ptr<bandeja::Bandeja> bandeja_;
  std::unique_ptr<mini::FluxoMini> mini_;
  std::unique_ptr<plataforma::InstanciaPrimaria> primaria_;
  CamadaDeComandos comandos_;
  ObservadorDoShell observador_;
  // Incremented from any thread that rebuilds the menu. It is compared with `menu_aplicado_` on
  // the main thread.
  std::atomic<std::uint64_t> geracao_menu_{0};
  std::uint64_t menu_aplicado_ = 0;  // main thread only
};

// An empty string when the current directory cannot be read.
std::string pasta_de_trabalho() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

}  // namespace

// Single-instance handling runs only for a normal start that has a private folder. If this process
// is primary, it keeps the listener. If another launcher answers, this launch is handed to it and
// this process exits. If the attempt fails or the delivery is not made, this process goes on as a
// launcher without a listener.
int executar_aplicacao(programa::Aplicacao app, const FabricaDeComandos& fabrica,
                       const ObservadorDoShell& observador) {
  // The program's own name, not its Windows file name, for window classes and web data.
  g_set_prgname("lirno-launcher");
  // Without a display, the application runs with no windows at all.
  if (!gtk_init_check(nullptr, nullptr)) return programa::executar_sem_janelas(std::move(app));

  std::optional<fs::path> pasta_privada;
  if (auto p = plataforma::pasta_temporaria_do_usuario()) pasta_privada = *p;

  std::unique_ptr<plataforma::InstanciaPrimaria> primaria;
  if (app.partida_normal && pasta_privada) {
    auto tentativa = plataforma::InstanciaPrimaria::tentar(*pasta_privada);
    if (tentativa && *tentativa) {
      primaria = std::move(*tentativa);
    } else if (tentativa) {
      // Another launcher of this user runs: hand it this launch and give way.
      const plataforma::MensagemDeInstancia m{pasta_de_trabalho(), app.lista_completa};
      if (plataforma::entregar_a_primaria(*pasta_privada, m) == plataforma::Entrega::Entregue)
        return programa::kSaidaFeito;
    }
  }

  // The context is built before the Shell, so the bridge finds the permission table already
  // resolved.
  if (!gerar_contexto()) {
    escrever_erro(
        "falha ao iniciar o launcher: o contexto da aplicação falhou durante a criação\n");
    return programa::kSaidaSemAplicacao;
  }
  // Never destroyed: the process ends with _exit while its threads may still run.
  auto* shell = new Shell(std::move(app), std::move(pasta_privada));
  return shell->executar(fabrica, std::move(primaria), observador);
}

}  // namespace lirno::aplicativo
