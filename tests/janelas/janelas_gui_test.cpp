// Tests: the real windows and web bridge under a display of the test's own: a page served
// from the asset table under the product's policy, the permission check by the window's
// label, answers through the envelope, events reaching a page's listener, navigation and
// calls off the application's address space refused, close-to-hide while a tray exists.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "src/aplicacao/configuracao_app.hpp"
#include "src/aplicacao/permissoes.hpp"
#include "src/ativos/tabela.hpp"
#include "src/bandeja/bandeja.hpp"
#include "src/bandeja/menu.hpp"
#include "src/janelas/janelas.hpp"
#include "src/janelas/laco.hpp"
#include "src/ponte/ponte.hpp"
#include "tests/janelas/gui.hpp"

namespace lirno::teste {
AmbienteGrafico* AmbienteGrafico::instancia =
    static_cast<AmbienteGrafico*>(::testing::AddGlobalTestEnvironment(new AmbienteGrafico));
}  // namespace lirno::teste

namespace lirno::janelas {
namespace {

using teste::esperar_pagina;
using teste::girar_ate;
using teste::js;

// Records every call that reaches it and answers by the command's name.
class DespachanteFalso final : public ponte::Despachante {
 public:
  struct Chamada {
    std::string rotulo, comando;
    nlohmann::json argumentos;
  };
  void invocar(std::string_view rotulo, const std::string& comando, nlohmann::json argumentos,
               ponte::Responder responder) override {
    {
      std::lock_guard t(m);
      chamadas.push_back({std::string(rotulo), comando, argumentos});
    }
    if (comando == "visao") {
      responder.responder(ponte::Valor{R"({"status":"sem-lista","linhas":[]})"});
    } else if (comando == "abrir") {
      responder.responder(ponte::ErroObjeto{R"({"codigo":"nao-configurado","ids":[]})"});
    } else if (comando == "instalar") {
      // Answered later, from another thread, as the blocking commands are.
      std::thread([responder] {
        responder.responder(ponte::Valor{R"("de outra thread")"});
      }).detach();
    } else if (comando == "texto_do_registro") {
      // Dropped without an answer: the call must still end.
    } else {
      responder.responder(ponte::Texto{"Command " + comando + " not found"});
    }
  }
  std::vector<Chamada> copia() {
    std::lock_guard t(m);
    return chamadas;
  }
  std::mutex m;
  std::vector<Chamada> chamadas;
};

class JanelasGui : public ::testing::Test {
 protected:
  JanelasGui()
      : ponte_(ativos::arquivos_ui(), aplicacao::tabela_resolvida(),
               std::string(aplicacao::kPoliticaDeConteudo), fila_),
        janelas_(ponte_, programa::Modo::Normal, bandeja_ativa_, [this] { ++fechou_a_ultima_; }) {
    ponte_.definir_despachante(&despachante_);
  }

  WebKitWebView* abrir(const DescricaoJanela& d) {
    auto r = janelas_.criar(d);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.erro());
    WebKitWebView* v = janelas_.web_view(d.rotulo);
    EXPECT_NE(v, nullptr);
    EXPECT_TRUE(esperar_pagina(v));
    return v;
  }

  FilaPrincipal fila_;
  std::atomic<bool> bandeja_ativa_{false};
  int fechou_a_ultima_ = 0;
  DespachanteFalso despachante_;
  ponte::Ponte ponte_;
  Janelas janelas_;
};

TEST_F(JanelasGui, PaginaServidaDaTabelaComAPolitica) {
  const auto tamanho = tamanho_principal(monitor_primario());
  // The test display is 1280 x 800 at scale 1.
  EXPECT_EQ(tamanho, (TamanhoPrincipal{{1100, 640}, {900, 600}}));
  WebKitWebView* v = abrir(janela_principal(tamanho, false));
  EXPECT_STREQ(webkit_web_view_get_uri(v), "lirno://localhost/index.html");
  EXPECT_STREQ(gtk_window_get_title(janelas_.janela("principal")), "Lirno Launcher");
  EXPECT_EQ(js(v, "return document.title"), "\"Lirno Launcher\"");
  // The style sheets came from the table too: the kit's custom properties are defined.
  EXPECT_EQ(js(v, "return [...document.styleSheets].every(s => s.cssRules.length > 0)"), "true");
  EXPECT_EQ(js(v, "return document.styleSheets.length > 0"), "true");
  EXPECT_EQ(js(v, "return typeof window.__LIRNO__.core.invoke"), "\"function\"");
  // The interface cannot be replaced by a page script.
  EXPECT_EQ(js(v, "window.__LIRNO__ = 1; return typeof window.__LIRNO__"), "\"object\"");
  // The policy travels as a response header: an inline script never runs.
  EXPECT_EQ(js(v,
               "const s = document.createElement('script');"
               "s.textContent = 'window.__inline = 1';"
               "document.head.appendChild(s);"
               "return window.__inline === undefined"),
            "true");
  // Nor may the page fetch anything, even from its own origin.
  EXPECT_EQ(js(v,
               "try { await fetch('lirno://localhost/vendor/lirno-ui/VERSAO'); return 'lido'; }"
               " catch (e) { return 'recusado'; }"),
            "\"recusado\"");
  // The pages keep their choices in local storage.
  EXPECT_EQ(
      js(v, "localStorage.setItem('ln.tema', 'escuro'); return localStorage.getItem('ln.tema')"),
      "\"escuro\"");
  // A key that is not in the table is a missing resource.
  EXPECT_EQ(js(v,
               "const img = new Image(); img.src = '/nao-existe.png';"
               "return await new Promise(r => { img.onload = () => r('carregou');"
               " img.onerror = () => r('faltou'); })"),
            "\"faltou\"");
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(janelas_.janela("principal")), &a);
  EXPECT_EQ(a.width, 1100);
  EXPECT_EQ(a.height, 640);
  teste::capturar_tela("shell_principal");
}

TEST_F(JanelasGui, ChamadasConferidasPeloRotuloDaJanela) {
  WebKitWebView* mini = abrir(janela_mini());
  WebKitWebView* principal = abrir(janela_principal(tamanho_principal(std::nullopt), false));
  // The answer as the page received it, key order included.
  auto chamar = [](WebKitWebView* v, const std::string& expr) {
    const std::string r = js(v, "let x; try { x = {ok: await " + expr +
                                    "}; }"
                                    " catch (e) { x = {erro: e}; } return JSON.stringify(x)");
    auto texto = nlohmann::json::parse(r, nullptr, false);
    return texto.is_string() ? texto.get<std::string>() : r;
  };
  EXPECT_EQ(chamar(mini, "__LIRNO__.core.invoke('visao', {atualizar: false})"),
            R"({"erro":"Command visao not allowed by ACL"})");
  EXPECT_EQ(chamar(mini, "__LIRNO__.core.invoke('fechar_janela', {})"),
            R"({"erro":"Command fechar_janela not allowed by ACL"})");
  EXPECT_EQ(chamar(mini, "__LIRNO__.event.listen('entrada', () => {})"),
            R"({"erro":"Command plugin:event|listen not allowed by ACL"})");
  EXPECT_EQ(chamar(mini, "__LIRNO__.app.getVersion()"),
            R"({"erro":"Command plugin:app|version not allowed by ACL"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('mini_estado', {})"),
            R"({"erro":"Command mini_estado not allowed by ACL"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('nao_existe', {})"),
            R"({"erro":"Command nao_existe not allowed by ACL"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('plugin:event|emit', {event: 'x'})"),
            R"({"erro":"Command plugin:event|emit not allowed by ACL"})");
  // Refused calls never reached the dispatcher (the pages' own start-up calls may have).
  const auto chegou = [&](const std::string& rotulo, const std::string& comando) {
    for (const auto& x : despachante_.copia())
      if (x.rotulo == rotulo && x.comando == comando) return true;
    return false;
  };
  EXPECT_FALSE(chegou("mini", "visao"));
  EXPECT_FALSE(chegou("mini", "fechar_janela"));
  EXPECT_FALSE(chegou("principal", "mini_estado"));
  EXPECT_FALSE(chegou("principal", "nao_existe"));
  EXPECT_FALSE(chegou("principal", "plugin:event|emit"));

  // Admitted calls reach it with the caller's own label, whatever the message says.
  EXPECT_EQ(chamar(mini, "__LIRNO__.core.invoke('mini_estado', {rotulo: 'principal'})"),
            R"({"erro":"Command mini_estado not found"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('visao', {atualizar: true})"),
            R"({"ok":{"status":"sem-lista","linhas":[]}})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('abrir', {id: 'lntarso'})"),
            R"({"erro":{"codigo":"nao-configurado","ids":[]}})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('instalar', {id: 'a', confirmou: []})"),
            R"({"ok":"de outra thread"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.core.invoke('texto_do_registro', {})"),
            R"({"erro":"the command ended without an answer"})");
  EXPECT_EQ(chamar(principal, "__LIRNO__.app.getVersion()"), R"({"ok":"0.1.0"})");
  EXPECT_TRUE(chegou("mini", "mini_estado"));
  EXPECT_FALSE(chegou("principal", "mini_estado"));
  bool abrir = false;
  for (const auto& x : despachante_.copia())
    abrir = abrir || (x.rotulo == "principal" && x.comando == "abrir" &&
                      x.argumentos == nlohmann::json{{"id", "lntarso"}});
  EXPECT_TRUE(abrir);
}

TEST_F(JanelasGui, EventosChegamAosOuvintesEmOrdem) {
  WebKitWebView* v = abrir(janela_principal(tamanho_principal(std::nullopt), false));
  EXPECT_EQ(js(v,
               "window.__recebidos = [];"
               "for (const n of ['entrada', 'catalogo-verificado', 'verificado'])"
               "  await __LIRNO__.event.listen(n, (e) => __recebidos.push([e.event, e.payload]));"
               "return true"),
            "true");
  // Sent from another thread, as the check thread does.
  std::thread([this] {
    EXPECT_TRUE(ponte_.emitir("entrada", R"({"acao":"atualizar","id":"lntarso"})"));
    EXPECT_TRUE(ponte_.emitir("ninguem-ouve", "null"));
    EXPECT_TRUE(ponte_.emitir("catalogo-verificado", "null"));
    EXPECT_TRUE(ponte_.emitir("verificado", "null"));
  }).join();
  EXPECT_FALSE(ponte_.emitir("nome com espaço", "null"));
  EXPECT_FALSE(ponte_.emitir("entrada", "{não é json"));
  ASSERT_TRUE(girar_ate([&] { return js(v, "return __recebidos.length") == "3"; }));
  EXPECT_EQ(js(v, "return __recebidos"),
            R"([["entrada",{"acao":"atualizar","id":"lntarso"}],["catalogo-verificado",null],)"
            R"(["verificado",null]])");
  // A page that loads anew starts without listeners: after a reload only what it listens
  // to again arrives (events keep their order, so "verificado" comes after "entrada").
  webkit_web_view_reload(v);
  ASSERT_TRUE(esperar_pagina(v));
  EXPECT_EQ(js(v,
               "window.__recebidos = [];"
               "await __LIRNO__.event.listen('verificado', (e) => __recebidos.push(e.event));"
               "return true"),
            "true");
  EXPECT_TRUE(ponte_.emitir("entrada", R"({"acao":"abrir","id":"lntarso"})"));
  EXPECT_TRUE(ponte_.emitir("verificado", "null"));
  ASSERT_TRUE(girar_ate([&] { return js(v, "return __recebidos.length") == "1"; }));
  EXPECT_EQ(js(v, "return __recebidos"), R"(["verificado"])");
}

TEST_F(JanelasGui, NavegacaoForaDoAppRecusada) {
  std::vector<std::string> recusas;
  ponte_.definir_observador_de_recusas([&](const std::string& uri) { recusas.push_back(uri); });
  WebKitWebView* v = abrir(janela_principal(tamanho_principal(std::nullopt), false));
  webkit_web_view_load_uri(v, "https://exemplo.invalid/");
  ASSERT_TRUE(girar_ate([&] { return recusas.size() == 1; }));
  EXPECT_EQ(recusas.back(), "https://exemplo.invalid/");
  // From the page itself: a link followed, a new window, a frame.
  EXPECT_EQ(js(v, "location.href = 'https://exemplo.invalid/a'; return true"), "true");
  ASSERT_TRUE(girar_ate([&] { return recusas.size() == 2; }));
  EXPECT_EQ(recusas.back(), "https://exemplo.invalid/a");
  EXPECT_EQ(js(v, "return window.open('lirno://localhost/mini.html') === null"), "true");
  EXPECT_EQ(js(v,
               "const a = document.createElement('a'); a.href = 'https://exemplo.invalid/b';"
               "document.body.appendChild(a); a.click(); return true"),
            "true");
  ASSERT_TRUE(girar_ate([&] { return recusas.size() >= 3; }));
  EXPECT_EQ(recusas.back(), "https://exemplo.invalid/b");
  EXPECT_FALSE(webkit_web_view_is_loading(v));
  EXPECT_EQ(js(v, "return location.href"), "\"lirno://localhost/index.html\"");
  // Another page of the application is fine.
  webkit_web_view_load_uri(v, "lirno://localhost/mini.html");
  ASSERT_TRUE(esperar_pagina(v));
  EXPECT_STREQ(webkit_web_view_get_uri(v), "lirno://localhost/mini.html");
  EXPECT_EQ(recusas.size(), 3u);
}

TEST_F(JanelasGui, ChamadaDeEnderecoForaDoAppRecusada) {
  // A web view whose document is not one of ours (here: the empty one it starts with).
  WebKitWebView* v = ponte_.criar_web_view("principal", std::nullopt);
  g_object_ref_sink(v);
  webkit_web_view_load_html(v, "<p>alheio</p>", "about:blank");
  ASSERT_TRUE(girar_ate([&] { return !webkit_web_view_is_loading(v); }));
  EXPECT_EQ(js(v,
               "try { return await window.webkit.messageHandlers.lirno.postMessage("
               "JSON.stringify({cmd: 'visao', args: {atualizar: false}})); }"
               " catch (e) { return 'sem canal: ' + e; }"),
            R"("{\"texto\":\"Command visao not allowed by ACL\"}")");
  EXPECT_TRUE(despachante_.copia().empty());
  gtk_widget_destroy(GTK_WIDGET(v));
  g_object_unref(v);
}

TEST_F(JanelasGui, FecharEscondeEnquantoHaBandeja) {
  bandeja_ativa_ = true;
  abrir(janela_principal(tamanho_principal(std::nullopt), false));
  abrir(janela_mini());
  GtkWindow* principal = janelas_.janela("principal");
  EXPECT_TRUE(janelas_.pedir_fechamento("principal"));
  ASSERT_TRUE(girar_ate([&] { return !gtk_widget_get_visible(GTK_WIDGET(principal)); }));
  EXPECT_TRUE(janelas_.existe("principal"));
  // The mini window closes for real, whatever the tray.
  EXPECT_TRUE(janelas_.pedir_fechamento("mini"));
  ASSERT_TRUE(girar_ate([&] { return !janelas_.existe("mini"); }));
  EXPECT_EQ(fechou_a_ultima_, 0);
  // Brought back, then closed without a tray: it goes, and with it the application.
  EXPECT_TRUE(janelas_.mostrar("principal"));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(principal)));
  bandeja_ativa_ = false;
  EXPECT_TRUE(janelas_.pedir_fechamento("principal"));
  ASSERT_TRUE(girar_ate([&] { return !janelas_.existe("principal"); }));
  EXPECT_EQ(fechou_a_ultima_, 1);
  EXPECT_FALSE(janelas_.mostrar("principal"));
}

TEST(JanelasGuiInstalador, ModoInstaladorNuncaEsconde) {
  FilaPrincipal fila;
  ponte::Ponte ponte(ativos::arquivos_ui(), aplicacao::tabela_resolvida(),
                     std::string(aplicacao::kPoliticaDeConteudo), fila);
  std::atomic<bool> bandeja{true};
  int ultima = 0;
  Janelas janelas(ponte, programa::Modo::Desinstalar, bandeja, [&] { ++ultima; });
  const auto pasta = teste::AmbienteGrafico::instancia->runtime();
  ASSERT_TRUE(janelas.criar(janela_instalador(programa::Modo::Desinstalar, pasta)));
  WebKitWebView* v = janelas.web_view("principal");
  ASSERT_TRUE(esperar_pagina(v));
  EXPECT_STREQ(gtk_window_get_title(janelas.janela("principal")), "Desinstalação");
  EXPECT_FALSE(gtk_window_get_decorated(janelas.janela("principal")));
  EXPECT_FALSE(gtk_window_get_resizable(janelas.janela("principal")));
  // Its browser data lives apart, in the private folder.
  EXPECT_EQ(js(v, "localStorage.setItem('ln.tema', 'claro'); return true"), "true");
  EXPECT_TRUE(girar_ate([&] { return std::filesystem::exists(pasta / kPastaDadosInstalador); }));
  teste::capturar_tela("shell_instalador");
  janelas.pedir_fechamento("principal");
  ASSERT_TRUE(girar_ate([&] { return !janelas.existe("principal"); }));
  EXPECT_EQ(ultima, 1);
}

// Without a StatusNotifier host on the session bus (the test's own bus has none), the tray
// could not be built.
TEST(JanelasGuiBandeja, SemHospedeiroNaoHaBandeja) {
  EXPECT_FALSE(bandeja::ha_hospedeiro_de_bandeja());
  EXPECT_EQ(bandeja::Bandeja::criar({}, {}, std::nullopt), nullptr);
}

// One D-Bus call, answered while the main loop turns (the tray answers from this process).
GVariant* chamar(GDBusConnection* c, const std::string& nome, const std::string& caminho,
                 const char* interface, const char* metodo, GVariant* parametros) {
  struct Estado {
    GVariant* r = nullptr;
    bool pronto = false;
  } e;
  g_dbus_connection_call(
      c, nome.c_str(), caminho.c_str(), interface, metodo, parametros, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* o, GAsyncResult* r, gpointer d) {
        auto* est = static_cast<Estado*>(d);
        est->r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(o), r, nullptr);
        est->pronto = true;
      },
      &e);
  girar_ate([&] { return e.pronto; });
  return e.r;
}

// The tray's exported menu, one "label" per item ("-" for a separator), with the ids.
std::vector<std::pair<std::string, gint32>> menu_exportado(GDBusConnection* c,
                                                           const std::string& nome,
                                                           const std::string& caminho) {
  std::vector<std::pair<std::string, gint32>> itens;
  const gchar* props[] = {"label", "type", nullptr};
  GVariant* r = chamar(c, nome, caminho, "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(ii^as)", 0, -1, props));
  if (r == nullptr) return itens;
  GVariant* raiz = g_variant_get_child_value(r, 1);
  GVariant* filhos = g_variant_get_child_value(raiz, 2);
  for (gsize i = 0; i < g_variant_n_children(filhos); ++i) {
    GVariant* v = g_variant_get_child_value(filhos, i);
    GVariant* item = g_variant_get_variant(v);
    gint32 id = 0;
    GVariant* propriedades = nullptr;
    g_variant_get_child(item, 0, "i", &id);
    propriedades = g_variant_get_child_value(item, 1);
    const gchar* texto = nullptr;
    const gchar* tipo = nullptr;
    g_variant_lookup(propriedades, "label", "&s", &texto);
    g_variant_lookup(propriedades, "type", "&s", &tipo);
    itens.emplace_back(tipo && std::string(tipo) == "separator" ? "-" : (texto ? texto : "?"), id);
    g_variant_unref(propriedades);
    g_variant_unref(item);
    g_variant_unref(v);
  }
  g_variant_unref(filhos);
  g_variant_unref(raiz);
  g_variant_unref(r);
  return itens;
}

TEST(JanelasGuiBandeja, ComHospedeiroMenuExportadoEEscolhas) {
  int cano[2];
  ASSERT_EQ(::pipe2(cano, O_CLOEXEC), 0);
  const int escrita = ::dup(cano[1]);
  teste::ProcessoAuxiliar vigia;
  ASSERT_TRUE(vigia.iniciar({LIRNO_VIGIA_BANDEJA}, escrita));
  ::close(escrita);
  ::close(cano[1]);
  ::fcntl(cano[0], F_SETFL, O_NONBLOCK);
  ASSERT_EQ(teste::ler_linha(cano[0], std::chrono::seconds(20)), "pronto");
  EXPECT_TRUE(bandeja::ha_hospedeiro_de_bandeja());

  servico::Linha selo;
  selo.id = "lnselo";
  selo.nome = "LN_Selo";
  selo.pode_abrir = true;
  std::vector<std::string> escolhidos;
  auto b = bandeja::Bandeja::criar(
      bandeja::itens_do_menu({selo}, "1.2.0"),
      [&](const std::string& id) { escolhidos.push_back(id); }, std::nullopt);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->dica(), "Lirno Launcher");
  std::string linha;
  ASSERT_TRUE(girar_ate([&] {
    linha = teste::ler_linha(cano[0], std::chrono::milliseconds(5));
    return !linha.empty();
  }));
  // "item <sender> <path>": the item registered with the host.
  const auto p1 = linha.find(' '), p2 = linha.find(' ', p1 + 1);
  ASSERT_EQ(linha.substr(0, p1), "item");
  const std::string remetente = linha.substr(p1 + 1, p2 - p1 - 1);
  const std::string caminho = linha.substr(p2 + 1);

  GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  GVariant* r = chamar(c, remetente, caminho, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
  ASSERT_NE(r, nullptr);
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  const std::string menu = g_variant_get_string(v, nullptr);
  g_variant_unref(v);
  g_variant_unref(r);

  // The menu is exported a moment after the item registered.
  std::vector<std::pair<std::string, gint32>> itens;
  EXPECT_TRUE(girar_ate([&] {
    itens = menu_exportado(c, remetente, menu);
    return !itens.empty();
  }));
  std::vector<std::string> textos;
  for (const auto& [t, id] : itens) textos.push_back(t);
  // A literal "_" travels doubled, as the menu protocol marks mnemonics with one.
  EXPECT_EQ(textos, (std::vector<std::string>{"Abrir o launcher", "-", "Abrir LN__Selo", "-",
                                              "Launcher 1.2.0 disponível: abrir para atualizar",
                                              "-", "Verificar atualização", "Sair"}));
  // Choosing an item from the host reaches our handler with the item's id.
  for (const auto& [t, id] : itens) {
    if (t != "Abrir LN__Selo" && t != "Sair") continue;
    GVariant* ok = chamar(c, remetente, menu, "com.canonical.dbusmenu", "Event",
                          g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (ok) g_variant_unref(ok);
  }
  EXPECT_TRUE(girar_ate([&] { return escolhidos.size() == 2; }));
  EXPECT_EQ(escolhidos, (std::vector<std::string>{"app:lnselo", "sair"}));

  // The whole menu is replaced; the tooltip text is ours.
  b->definir_menu(bandeja::itens_do_menu({}, std::nullopt));
  b->definir_dica("Lirno Launcher: nova versão 1.2.0 disponível");
  EXPECT_EQ(b->dica(), "Lirno Launcher: nova versão 1.2.0 disponível");
  std::vector<std::string> depois;
  EXPECT_TRUE(girar_ate([&] {
    depois.clear();
    for (const auto& [t, id] : menu_exportado(c, remetente, menu)) depois.push_back(t);
    return depois.size() == 4;
  }));
  EXPECT_EQ(depois,
            (std::vector<std::string>{"Abrir o launcher", "-", "Verificar atualização", "Sair"}));
  g_object_unref(c);
  ::close(cano[0]);
}

}  // namespace
}  // namespace lirno::janelas
