// Tests: the real launcher program under a display of the test's own: a later launch hands
// its arguments to the running launcher and ends with 0, whether the primary is the test
// itself or another launcher process, which keeps running and shows what it was asked for;
// the real pages answered by the real command layer, and every way out through its exit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <curl/curl.h>
#include <fcntl.h>

#include <future>

#include <nlohmann/json.hpp>

#include "ferramentas/demo/arquivos_demo.hpp"
#include "plataforma/instancia_unica.hpp"
#include "plataforma/processos.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apoio/host_demo.hpp"
#include "tests/apoio/servidor_tls.hpp"
#include "tests/janelas/gui.hpp"
#include "tests/programa/execucao.hpp"

extern char** environ;

namespace lirno::teste {
AmbienteGrafico* AmbienteGrafico::instancia =
    static_cast<AmbienteGrafico*>(::testing::AddGlobalTestEnvironment(new AmbienteGrafico));
}  // namespace lirno::teste

namespace lirno::aplicativo {
namespace {

namespace fs = std::filesystem;
using teste::AmbienteGrafico;

std::map<std::string, std::string> ambiente_atual() {
  std::map<std::string, std::string> a;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string par(*e);
    const auto igual = par.find('=');
    if (igual != std::string::npos) a[par.substr(0, igual)] = par.substr(igual + 1);
  }
  return a;
}

// The program copied to where the installed launcher lives, so that its start is normal.
fs::path instalar_programa(const fs::path& programa = LIRNO_PROGRAMA) {
  const fs::path pasta = AmbienteGrafico::instancia->raiz() / "local" / "Lirno Launcher";
  fs::create_directories(pasta);
  const fs::path exe = pasta / "lnlauncher-app.exe";
  fs::copy_file(programa, exe, fs::copy_options::overwrite_existing);
  return exe;
}

TEST(ProgramaReal, SegundaPartidaEntregaAPrimariaESai) {
  const fs::path exe = instalar_programa();
  auto r = plataforma::InstanciaPrimaria::tentar(AmbienteGrafico::instancia->runtime());
  ASSERT_TRUE(r);
  ASSERT_NE(*r, nullptr);
  auto primaria = std::move(*r);
  auto recebida = std::async(std::launch::async, [&] { return primaria->aguardar(); });

  const auto inicio = std::chrono::steady_clock::now();
  const auto e = teste::executar(exe, {"lirno-launcher://atualizar?app=lntarso"}, ambiente_atual());
  EXPECT_EQ(e.codigo, 0) << e.erro;
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
  ASSERT_EQ(recebida.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto m = recebida.get();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->argumentos,
            (std::vector<std::string>{exe.string(), "lirno-launcher://atualizar?app=lntarso"}));
  EXPECT_EQ(m->pasta, fs::current_path().string());
}

// The installed launcher: its start-up stops older launchers of the install folder, never
// the later launches that hand their requests over to it, however soon they come.
TEST(ProgramaReal, PrimariaContinuaERecebeOsPedidos) {
  const fs::path exe = instalar_programa();
  const fs::path socket =
      AmbienteGrafico::instancia->runtime() / plataforma::kArquivoSocketInstancia;
  fs::remove(socket);  // an earlier test's, in this same run
  teste::ProcessoAuxiliar primaria;
  ASSERT_TRUE(primaria.iniciar({exe.string()}));
  ASSERT_TRUE(teste::ate_que([&] { return fs::exists(socket); }, std::chrono::seconds(30)));

  const auto ambiente = ambiente_atual();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--atualizar", "lntarso"}, std::vector<std::string>{},
        std::vector<std::string>{"--atualizar-app", "lntarso"}}) {
    const auto e = teste::executar(exe, args, ambiente);
    EXPECT_EQ(e.codigo, 0) << ::testing::PrintToString(args) << e.erro;
    int status = 0;
    EXPECT_EQ(::waitpid(primaria.pid(), &status, WNOHANG), 0) << "the primary keeps running";
  }
  teste::capturar_tela("shell_programa_mini");
}

// The program's top-level X window with that title, by its _NET_WM_PID; 0 when none.
Window janela_do_processo(Display* x, pid_t pid, const std::string& titulo) {
  const Atom atomo_pid = XInternAtom(x, "_NET_WM_PID", False);
  Window raiz = DefaultRootWindow(x), pai = 0, *filhos = nullptr;
  unsigned n = 0;
  Window achada = 0;
  if (!XQueryTree(x, raiz, &raiz, &pai, &filhos, &n)) return 0;
  for (unsigned i = 0; i < n && achada == 0; ++i) {
    Atom tipo = 0;
    int formato = 0;
    unsigned long itens = 0, resto = 0;
    unsigned char* dados = nullptr;
    if (XGetWindowProperty(x, filhos[i], atomo_pid, 0, 1, False, XA_CARDINAL, &tipo, &formato,
                           &itens, &resto, &dados) == Success &&
        dados != nullptr && itens == 1 &&
        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(dados)) == pid) {
      char* nome = nullptr;
      if (XFetchName(x, filhos[i], &nome) && nome != nullptr) {
        if (titulo == nome) achada = filhos[i];
        XFree(nome);
      }
    }
    if (dados != nullptr) XFree(dados);
  }
  if (filhos != nullptr) XFree(filhos);
  return achada;
}

bool mapeada(Display* x, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

// What the window manager sends when the user clicks the close button.
void pedir_fechamento(Display* x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &e);
  XFlush(x);
}

// What stands in for the desktop's tray on the session bus.
enum class Vigia { Nenhum, Aceita, Recusa };

// Starts the stand-in watcher and waits until it owns its name. `leitura` gets the reading
// end of its output (-1 without a watcher), to be closed by the caller.
::testing::AssertionResult iniciar_vigia(teste::ProcessoAuxiliar& vigia, Vigia tipo, int& leitura) {
  leitura = -1;
  if (tipo == Vigia::Nenhum) return ::testing::AssertionSuccess();
  std::vector<std::string> args{LIRNO_VIGIA_BANDEJA};
  if (tipo == Vigia::Recusa) args.push_back("--recusar");
  leitura = vigia.iniciar_lendo(args);
  if (leitura < 0) return ::testing::AssertionFailure() << "the watcher did not start";
  const std::string linha = teste::ler_linha(leitura, std::chrono::seconds(20));
  if (linha != "pronto") return ::testing::AssertionFailure() << "watcher: " << linha;
  return ::testing::AssertionSuccess();
}

// The installed launcher started with `args` beside a stand-in watcher of the given kind.
struct PartidaComVigia {
  teste::ProcessoAuxiliar vigia, launcher;
  int leitura = -1;
  Window janela = 0;  // the catalog window, once mapped
  ~PartidaComVigia() {
    if (leitura >= 0) ::close(leitura);
  }
};

// Starts both and waits until the watcher has answered the launcher's tray item and then
// the catalog window is mapped. In that order: the launcher keeps the window unmapped while
// it waits for the answer, and a window seen before that wait is not yet the one to close.
::testing::AssertionResult partir(PartidaComVigia& p, Display* x, const fs::path& exe,
                                  const std::vector<std::string>& args, Vigia tipo) {
  fs::remove(AmbienteGrafico::instancia->runtime() / plataforma::kArquivoSocketInstancia);
  if (auto r = iniciar_vigia(p.vigia, tipo, p.leitura); !r) return r;
  std::vector<std::string> linha_de_comando{exe.string()};
  linha_de_comando.insert(linha_de_comando.end(), args.begin(), args.end());
  if (!p.launcher.iniciar(linha_de_comando)) return ::testing::AssertionFailure() << "launcher";
  if (tipo != Vigia::Nenhum) {
    const std::string linha = teste::ler_linha(p.leitura, std::chrono::seconds(30));
    if (linha.rfind(tipo == Vigia::Aceita ? "item " : "recusado ", 0) != 0)
      return ::testing::AssertionFailure() << "watcher: " << linha;
  }
  const bool mapeou = teste::ate_que(
      [&] {
        p.janela = janela_do_processo(x, p.launcher.pid(), "Lirno Launcher");
        return p.janela != 0 && mapeada(x, p.janela);
      },
      std::chrono::seconds(30));
  if (!mapeou) return ::testing::AssertionFailure() << "the catalog window was never shown";
  return ::testing::AssertionSuccess();
}

// Closing the catalog window only hides it when the launcher's tray item was accepted by
// the watcher; without a watcher, or with one that refuses the item, the same close ends
// the launcher with 0.
TEST(ProgramaReal, FecharEscondeSoComBandejaRegistrada) {
  const fs::path exe = instalar_programa();
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  for (const auto& [nome, vigia_tipo] :
       {std::pair{"vigia que registra", Vigia::Aceita}, std::pair{"sem vigia", Vigia::Nenhum},
        std::pair{"vigia que recusa", Vigia::Recusa}}) {
    SCOPED_TRACE(nome);
    PartidaComVigia p;
    ASSERT_TRUE(partir(p, x, exe, {}, vigia_tipo));
    pedir_fechamento(x, p.janela);
    int status = 0;
    if (vigia_tipo == Vigia::Aceita) {
      ASSERT_TRUE(teste::ate_que([&] { return !mapeada(x, p.janela); }));
      EXPECT_EQ(::waitpid(p.launcher.pid(), &status, WNOHANG), 0) << "hidden, still running";
      // A second launch brings it back.
      EXPECT_EQ(teste::executar(exe, {}, ambiente_atual()).codigo, 0);
      EXPECT_TRUE(teste::ate_que([&] { return mapeada(x, p.janela); }));
      teste::capturar_tela("shell_programa_de_volta");
    } else {
      ASSERT_TRUE(teste::ate_que(
          [&] { return ::waitpid(p.launcher.pid(), &status, WNOHANG) == p.launcher.pid(); }));
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      p.launcher.esquecer();
    }
  }
  XCloseDisplay(x);
}

// A start in the tray ("--bandeja") that finds no tray for its item, no watcher at all or
// one that refuses the item, shows the catalog window after all, and keeps running.
TEST(ProgramaReal, PartidaNaBandejaSemBandejaMostraAJanela) {
  const fs::path exe = instalar_programa();
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  for (const auto& [nome, vigia_tipo] :
       {std::pair{"sem vigia", Vigia::Nenhum}, std::pair{"vigia que recusa", Vigia::Recusa}}) {
    SCOPED_TRACE(nome);
    PartidaComVigia p;
    EXPECT_TRUE(partir(p, x, exe, {"--bandeja"}, vigia_tipo));
    int status = 0;
    EXPECT_EQ(::waitpid(p.launcher.pid(), &status, WNOHANG), 0) << "still running";
  }
  XCloseDisplay(x);
}

// The tray's "Sair" as the desktop chooses it: the item's exported menu, found by its text,
// sent the "clicked" event over the session bus.
bool escolher_na_bandeja(const std::string& linha_do_item, const std::string& texto) {
  const auto p1 = linha_do_item.find(' '), p2 = linha_do_item.find(' ', p1 + 1);
  if (p1 == std::string::npos || p2 == std::string::npos) return false;
  const std::string remetente = linha_do_item.substr(p1 + 1, p2 - p1 - 1);
  const std::string caminho = linha_do_item.substr(p2 + 1);
  GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (c == nullptr) return false;
  auto chamar = [&](const std::string& objeto, const char* interface, const char* metodo,
                    GVariant* parametros) {
    return g_dbus_connection_call_sync(c, remetente.c_str(), objeto.c_str(), interface, metodo,
                                       parametros, nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr,
                                       nullptr);
  };
  bool escolhido = false;
  if (GVariant* r = chamar(caminho, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"))) {
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    const std::string menu = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    g_variant_unref(r);
    const gchar* props[] = {"label", nullptr};
    if (GVariant* l = chamar(menu, "com.canonical.dbusmenu", "GetLayout",
                             g_variant_new("(ii^as)", 0, -1, props))) {
      GVariant* raiz = g_variant_get_child_value(l, 1);
      GVariant* filhos = g_variant_get_child_value(raiz, 2);
      for (gsize i = 0; i < g_variant_n_children(filhos) && !escolhido; ++i) {
        GVariant* f = g_variant_get_child_value(filhos, i);
        GVariant* item = g_variant_get_variant(f);
        gint32 id = 0;
        g_variant_get_child(item, 0, "i", &id);
        GVariant* propriedades = g_variant_get_child_value(item, 1);
        const gchar* rotulo = nullptr;
        if (g_variant_lookup(propriedades, "label", "&s", &rotulo) && texto == rotulo) {
          // Sent is chosen: the process may end before its answer comes.
          GVariant* ok = chamar(menu, "com.canonical.dbusmenu", "Event",
                                g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
          escolhido = true;
          if (ok) g_variant_unref(ok);
        }
        g_variant_unref(propriedades);
        g_variant_unref(item);
        g_variant_unref(f);
      }
      g_variant_unref(filhos);
      g_variant_unref(raiz);
      g_variant_unref(l);
    }
  }
  g_object_unref(c);
  return escolhido;
}

// The lines a probe wrote, by their first word.
using Linhas = std::map<std::string, std::string>;

// The real program with a probe on its pages (tests/aplicativo/sonda_shell.cpp), run
// unconfigured. The catalog page's "visao" gets the unconfigured view through the command
// layer and the banner says so; the mini page may not call "visao" and reads the state the
// mini flow wrote; every exit (the tray's "Sair", the exit command, the end of the mini flow
// started at launch) waits for the swap's exit barrier and ends the process with 0.
TEST(ProgramaReal, PaginasAtendidasPelaCamadaDeComandos) {
  struct Caso {
    std::string nome, sonda;
    std::vector<std::string> argumentos;
    bool bandeja;  // a tray host on the bus, and the exit chosen from the tray
  };
  const Caso casos[] = {
      {"Sair da bandeja", "principal", {}, true},
      {"comando sair_do_launcher", "sair_do_launcher", {}, false},
      {"fim do fluxo mini", "mini", {"--atualizar-app", "lntarso"}, false},
  };
  const fs::path exe = instalar_programa(LIRNO_SONDA_SHELL);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    fs::remove(AmbienteGrafico::instancia->runtime() / plataforma::kArquivoSocketInstancia);
    teste::ProcessoAuxiliar vigia;
    int leitura_vigia = -1;
    ASSERT_TRUE(iniciar_vigia(vigia, caso.bandeja ? Vigia::Aceita : Vigia::Nenhum, leitura_vigia));

    ::setenv("LIRNO_SONDA", caso.sonda.c_str(), 1);
    teste::ProcessoAuxiliar launcher;
    std::vector<std::string> args{exe.string()};
    args.insert(args.end(), caso.argumentos.begin(), caso.argumentos.end());
    const int leitura = launcher.iniciar_lendo(args);
    ::unsetenv("LIRNO_SONDA");
    ASSERT_GE(leitura, 0);

    Linhas linhas;
    auto ler_ate = [&](const std::string& primeira_palavra) {
      for (;;) {
        const std::string l = teste::ler_linha(leitura, std::chrono::seconds(60));
        if (l.empty()) return false;
        const auto espaco = l.find(' ');
        const std::string chave = espaco == std::string::npos ? l : l.substr(0, espaco);
        linhas[chave] = espaco == std::string::npos ? "" : l.substr(espaco + 1);
        if (chave == primeira_palavra) return true;
      }
    };
    if (caso.sonda == "mini") {
      ASSERT_TRUE(ler_ate("estado"));
      EXPECT_EQ(nlohmann::json::parse(linhas["visao"]),
                (nlohmann::json{{"erro", "Command visao not allowed by ACL"}}));
      // What the mini flow stored in the command layer's state, as "mini_estado" answers it:
      // the id as the name (no view), the first stage, the unconfigured service's outcome.
      const auto estado = nlohmann::json::parse(linhas["estado"]);
      EXPECT_EQ(estado["nome"], "lntarso");
      EXPECT_EQ(estado["estagio"], "esperando");
      EXPECT_EQ(estado["fim"]["resultado"], "falhou");
      EXPECT_EQ(estado["fim"]["codigo"], "nao-configurado");
      EXPECT_EQ(estado["fim"]["reaberto"], false);
    } else {
      ASSERT_TRUE(ler_ate("pronto"));
      EXPECT_FALSE(linhas["desenhada"].empty());
      const auto visao = nlohmann::json::parse(linhas["visao"]);
      ASSERT_TRUE(visao.contains("ok")) << visao;
      EXPECT_EQ(visao["ok"]["status"], "sem-lista");
      EXPECT_EQ(visao["ok"]["erro_lista"], "nao-configurado");
      EXPECT_EQ(visao["ok"]["linhas"], nlohmann::json::array());
      EXPECT_EQ(linhas["faixa"], "Este build ainda não tem a lista de apps configurada.");
      if (caso.bandeja) {
        const std::string item = teste::ler_linha(leitura_vigia, std::chrono::seconds(20));
        ASSERT_EQ(item.rfind("item ", 0), 0u) << item;
        // The menu is exported a moment after the item registered.
        ASSERT_TRUE(teste::ate_que([&] { return escolher_na_bandeja(item, "Sair"); },
                                   std::chrono::seconds(60)));
      }
    }
    EXPECT_TRUE(ler_ate("saida")) << "the exit did not wait for the barrier";
    EXPECT_EQ(linhas["saida"], "esperou a barreira");
    int status = 0;
    ASSERT_TRUE(teste::ate_que(
        [&] { return ::waitpid(launcher.pid(), &status, WNOHANG) == launcher.pid(); },
        std::chrono::seconds(30)));
    launcher.esquecer();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(leitura);
    if (leitura_vigia >= 0) ::close(leitura_vigia);
  }
}

// The demo end to end: the demo host's catalog and packages, and the demo launcher (with
// the probe) clicking through its catalog page: install "Bloco de Notas", open it, check
// the list again (the host has published 1.1.0 meanwhile), update, uninstall. Both on a port
// of their own, while the build's demo port is held as an open demo holds it (here by a
// server with the demo's certificate that knows no catalog).
TEST(ProgramaReal, DemoInstalaAbreAtualizaEDesinstala) {
  const fs::path raiz = AmbienteGrafico::instancia->raiz();
  const fs::path modelo = LIRNO_DEMO_PASTA;
  teste::ServidorTls demo_aberta(
      {teste::ler(modelo / "servidor.pem"), teste::ler(modelo / "servidor.chave")},
      static_cast<std::uint16_t>(std::stoi(teste::ler(modelo / "porta"))));
  teste::HostDemo host(LIRNO_DEMO, LIRNO_DEMO_PASTA, raiz / "demo");
  ASSERT_TRUE(host.iniciar(true));

  fs::remove(AmbienteGrafico::instancia->runtime() / plataforma::kArquivoSocketInstancia);
  const fs::path exe = instalar_programa(LIRNO_SONDA_DEMO);
  const fs::path abertos = raiz / "abertos.txt";
  ::setenv("LIRNO_SONDA", "demo", 1);
  ::setenv("LIRNO_DEMO_ABERTOS", abertos.c_str(), 1);
  ::setenv(teste::HostDemo::kVariavelPorta, std::to_string(host.porta()).c_str(), 1);
  teste::ProcessoAuxiliar launcher;
  const int leitura = launcher.iniciar_lendo({exe.string()});
  ::unsetenv("LIRNO_SONDA");
  ::unsetenv("LIRNO_DEMO_ABERTOS");
  ::unsetenv(teste::HostDemo::kVariavelPorta);
  ASSERT_GE(leitura, 0);

  EXPECT_EQ(teste::ler_linha(leitura, std::chrono::seconds(60)), "desenhada");
  const std::string passos = teste::ler_linha(leitura, std::chrono::seconds(240));
  ASSERT_EQ(passos.rfind("passos ", 0), 0u) << passos;
  EXPECT_EQ(nlohmann::json::parse(passos.substr(7)),
            (nlohmann::json{"instalado", "aberto", "atualizado 1.1.0 instalada · em dia",
                            "desinstalado", "fim"}));
  // The app really ran, in the version installed first; nothing of it is left.
  EXPECT_EQ(teste::ler(abertos), "bloco 1.0.0\n");
  EXPECT_FALSE(fs::exists(raiz / "local" / "Lirno" / "Apps" / "bloco"));
  const auto estado =
      nlohmann::json::parse(teste::ler(raiz / "local" / "Lirno" / "Estado" / "estado.json"));
  EXPECT_EQ(estado["instalados"], nlohmann::json::object());
  launcher.parar();
  ::close(leitura);
}

// What the demo host serves, over its own certificate authority, as the demo launcher
// reaches it; the body, empty unless the answer was 200.
std::string obter_da_demo(const fs::path& pasta, const std::string& alvo) {
  CURL* c = curl_easy_init();
  if (c == nullptr) return {};
  const std::string url = std::string("https://") + teste::kHost + alvo;
  const std::string destino =
      std::string(teste::kHost) + ":443:127.0.0.1:" + teste::ler(pasta / "porta");
  curl_slist* conectar = curl_slist_append(nullptr, destino.c_str());
  const std::string ca = (pasta / "ca.pem").string();
  std::string corpo;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECT_TO, conectar);
  curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &corpo);
  curl_easy_setopt(
      c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t, size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, n);
        return n;
      });
  long status = 0;
  if (curl_easy_perform(c) != CURLE_OK ||
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    corpo.clear();
  curl_slist_free_all(conectar);
  curl_easy_cleanup(c);
  return corpo;
}

// The version of "bloco" and the number of the catalog the host serves.
std::pair<std::string, std::uint64_t> catalogo_da_demo(const fs::path& pasta) {
  const auto catalogo = nlohmann::json::parse(obter_da_demo(pasta, "/catalogo.json"));
  for (const auto& app : catalogo["apps"])
    if (app["id"] == "bloco") return {app["versao"], catalogo["numero"]};
  return {};
}

// The host keeps what it published: started again it serves "Bloco de Notas" 1.1.0 and its
// package, never with a lower catalog number; --novo serves 1.0.0 again, still numbered
// above the last catalog.
TEST(ProgramaReal, HostDaDemoRetomaOQuePublicou) {
  const fs::path pasta = AmbienteGrafico::instancia->raiz() / "demo-retomada";
  teste::HostDemo host(LIRNO_DEMO, LIRNO_DEMO_PASTA, pasta);
  ASSERT_TRUE(host.iniciar(true));
  const auto [primeira, n1] = catalogo_da_demo(pasta);
  EXPECT_EQ(primeira, "1.0.0");
  ASSERT_FALSE(obter_da_demo(pasta, "/pacotes/bloco-1.0.0.zip").empty());
  EXPECT_EQ(host.linha(), "lirno-demo: Bloco de Notas 1.1.0 publicado");
  const auto [segunda, n2] = catalogo_da_demo(pasta);
  EXPECT_EQ(segunda, "1.1.0");
  EXPECT_GT(n2, n1);
  host.parar();

  ASSERT_TRUE(host.iniciar(false));
  const auto [retomada, n3] = catalogo_da_demo(pasta);
  EXPECT_EQ(retomada, "1.1.0");
  EXPECT_GT(n3, n2);
  EXPECT_FALSE(obter_da_demo(pasta, "/pacotes/bloco-1.1.0.zip").empty());
  host.parar();

  ASSERT_TRUE(host.iniciar(true));
  const auto [de_novo, n4] = catalogo_da_demo(pasta);
  EXPECT_EQ(de_novo, "1.0.0");
  EXPECT_GT(n4, n3);
}

// The demo's app as the host packages it: a window with its name and version, and a
// running program, whose folder the launcher finds in use, until that window is closed.
TEST(ProgramaReal, AppDaDemoFicaEmUsoEnquantoSuaJanelaEstaAberta) {
  const fs::path pasta = AmbienteGrafico::instancia->raiz() / "app-demo";
  fs::create_directories(pasta);
  for (const auto& a : demo::arquivos_do_app("bloco", "Bloco de Notas", "1.0.0"))
    teste::gravar(pasta / a.nome, a.conteudo);
  fs::permissions(pasta / "bloco.exe", fs::perms::owner_all);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  teste::ProcessoAuxiliar app;
  ASSERT_TRUE(app.iniciar({(pasta / "bloco.exe").string()}));
  Window w = 0;
  EXPECT_TRUE(teste::ate_que(
      [&] {
        w = janela_do_processo(x, app.pid(), "Bloco de Notas 1.0.0");
        return w != 0 && mapeada(x, w);
      },
      std::chrono::seconds(30)));
  int status = 0;
  EXPECT_EQ(::waitpid(app.pid(), &status, WNOHANG), 0) << "the app ended with its window open";
  EXPECT_TRUE(plataforma::testar_pasta_em_uso(pasta));
  if (w != 0) {
    pedir_fechamento(x, w);
    ASSERT_TRUE(
        teste::ate_que([&] { return ::waitpid(app.pid(), &status, WNOHANG) == app.pid(); }));
    app.esquecer();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(plataforma::testar_pasta_em_uso(pasta));
  }
  XCloseDisplay(x);
}

}  // namespace
}  // namespace lirno::aplicativo
