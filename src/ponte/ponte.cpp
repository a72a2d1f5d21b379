// The web bridge over WebKitGTK. The window's label travels with each web view's own
// content manager, never in the message, so a page cannot claim another window's rights;
// a page whose address is not the application's own is refused every call.
#include "src/ponte/ponte.hpp"

#include <libsoup/soup.h>

#include <utility>

#include "src/aplicacao/configuracao_app.hpp"
#include "src/ponte/script_injetado.hpp"

namespace lirno::ponte {

// Per-view record that signal handlers receive as user data. The label is fixed when the view is
// made, so calls are checked against the window that owns the web view and not against anything
// the page sends. It is freed when the view is destroyed or with the bridge.
struct Ponte::Vista {
  Ponte* ponte;
  WebKitWebView* vista;
  WebKitUserContentManager* gestor;
  std::string rotulo;
  std::set<std::string> eventos;  // the names this page listens to
};

namespace {

// Hands the envelope back to the page as a JS string, which settles the page's pending call. The
// temporary value is released once it has been given to the reply.
void responder_na_pagina(WebKitScriptMessageReply* resposta, JSCContext* contexto,
                         const std::string& envelope) {
  JSCValue* valor = jsc_value_new_string(contexto, envelope.c_str());
  webkit_script_message_reply_return_value(resposta, valor);
  g_object_unref(valor);
}

// Empty 404 for any address with no matching asset. It still carries the application's base
// policy, so even an error page gets the same restrictions.
void responder_erro_404(WebKitURISchemeRequest* pedido, const std::string& politica) {
  GInputStream* vazio = g_memory_input_stream_new();
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(vazio, 0);
  webkit_uri_scheme_response_set_status(r, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(r, "text/plain");
  SoupMessageHeaders* cab = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cab, "Content-Security-Policy", politica.c_str());
  webkit_uri_scheme_response_set_http_headers(r, cab);
  webkit_uri_scheme_request_finish_with_response(pedido, r);
  g_object_unref(r);
  g_object_unref(vazio);
}

}  // namespace

Ponte::Ponte(const ativos::TabelaAtivos& ativos, const aplicacao::TabelaResolvida& tabela,
             std::string politica, janelas::FilaPrincipal& fila)
    : ativos_(ativos), tabela_(tabela), politica_(std::move(politica)), fila_(fila) {}

// Disconnects every handler whose user data is a live Vista, so no signal can reach a freed record
// after the bridge is gone. Views already destroyed were removed in ao_destruir and are not
// touched here. The cached contexts are released.
Ponte::~Ponte() {
  for (auto& [vista, info] : vistas_) {
    g_signal_handlers_disconnect_by_data(info->gestor, info.get());
    g_signal_handlers_disconnect_by_data(vista, info.get());
  }
  for (auto& [pasta, contexto] : contextos_) g_object_unref(contexto);
}

// One context per data folder, kept for the bridge's lifetime. A second view with the same folder
// reuses it. For example, folder "/x" keeps its browser data in "/x/dados" and its cache in
// "/x/cache". No folder maps to the key "" and WebKit's default data.
WebKitWebContext* Ponte::contexto_para(const std::optional<std::filesystem::path>& pasta) {
  const std::string chave = pasta ? pasta->string() : std::string();
  if (auto it = contextos_.find(chave); it != contextos_.end()) return it->second;
  WebKitWebContext* contexto;
  if (pasta) {
    const std::string dados = (*pasta / "dados").string();
    const std::string cache = (*pasta / "cache").string();
    WebKitWebsiteDataManager* gestor = webkit_website_data_manager_new(
        "base-data-directory", dados.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    contexto = webkit_web_context_new_with_website_data_manager(gestor);
    g_object_unref(gestor);
  } else {
    contexto = webkit_web_context_new();
  }
  // The scheme is registered on every new context, with this bridge as user data for servir.
  // Marking it secure and CORS-enabled lets pages served from it behave as a secure origin.
  const std::string esquema(kEsquema);
  webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), &Ponte::servir, this, nullptr);
  WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto);
  webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, esquema.c_str());
  contextos_.emplace(chave, contexto);
  return contexto;
}

// Only addresses under the application's origin yield a key. A foreign address or a key the asset
// table lacks is answered with the 404.
void Ponte::servir(WebKitURISchemeRequest* pedido, gpointer eu) {
  auto* ponte = static_cast<Ponte*>(eu);
  const auto chave = chave_do_endereco(webkit_uri_scheme_request_get_uri(pedido));
  std::optional<std::vector<std::uint8_t>> bytes;
  if (chave) bytes = ponte->ativos_.obter(*chave);
  if (!bytes) return responder_erro_404(pedido, ponte->politica_);

  std::string politica = ponte->politica_;
  // Only ".html" pages get their own script hashes added to the policy. Every other asset is sent
  // with the base policy unchanged.
  if (e_pagina(*chave)) {
    const auto hashes = ponte->ativos_.hashes_de_scripts(*chave);
    politica = politica_da_pagina(ponte->politica_, hashes);
  }
  const gsize tamanho = bytes->size();
  GBytes* dados = g_bytes_new(bytes->data(), tamanho);
  GInputStream* fluxo = g_memory_input_stream_new_from_bytes(dados);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(tamanho));
  webkit_uri_scheme_response_set_status(r, 200, "OK");
  // The type is chosen from the key's extension first and falls back to sniffing the bytes. It is
  // set both on the response and as an explicit header.
  const std::string tipo(tipo_de_conteudo(
      *chave, std::string_view(reinterpret_cast<const char*>(bytes->data()), tamanho)));
  webkit_uri_scheme_response_set_content_type(r, tipo.c_str());
  SoupMessageHeaders* cab = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cab, "Content-Security-Policy", politica.c_str());
  soup_message_headers_append(cab, "Content-Type", tipo.c_str());
  webkit_uri_scheme_response_set_http_headers(r, cab);
  webkit_uri_scheme_request_finish_with_response(pedido, r);
  g_object_unref(r);
  g_object_unref(fluxo);
  g_bytes_unref(dados);
}

// The content manager is made per view and registered for the reply channel before the view
// exists. The injected script runs at document start in the top frame only, so it is in place
// before any page script.
WebKitWebView* Ponte::criar_web_view(const std::string& rotulo,
                                     const std::optional<std::filesystem::path>& pasta_de_dados) {
  WebKitWebContext* contexto = contexto_para(pasta_de_dados);
  WebKitUserContentManager* gestor = webkit_user_content_manager_new();
  const std::string canal(kCanal);
  webkit_user_content_manager_register_script_message_handler_with_reply(gestor, canal.c_str(),
                                                                         nullptr);
  const std::string codigo(script_injetado());
  WebKitUserScript* script =
      webkit_user_script_new(codigo.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(gestor, script);
  webkit_user_script_unref(script);

  // Developer tools, script-opened windows and swipe navigation are turned off for every view.
  WebKitSettings* ajustes = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  auto* vista =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                   "user-content-manager", gestor, "settings", ajustes, nullptr));
  g_object_unref(ajustes);

  // Message, load and destroy handlers receive this view's record. decide-policy receives the
  // bridge itself, since it only needs the observer.
  auto info = std::make_unique<Vista>(Vista{this, vista, gestor, rotulo, {}});
  const std::string sinal = "script-message-with-reply-received::" + canal;
  g_signal_connect(gestor, sinal.c_str(), G_CALLBACK(&Ponte::ao_receber), info.get());
  g_signal_connect(vista, "decide-policy", G_CALLBACK(&Ponte::ao_decidir), this);
  g_signal_connect(vista, "load-changed", G_CALLBACK(&Ponte::ao_carregar), info.get());
  g_signal_connect(vista, "destroy", G_CALLBACK(&Ponte::ao_destruir), info.get());
  // No "Back", "Reload" or "Inspect" menu over our pages.
  g_signal_connect(vista, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  vistas_.emplace(vista, std::move(info));
  // The creation reference to the manager is dropped here. The record keeps the raw pointer only
  // so that its handlers can be disconnected later.
  g_object_unref(gestor);
  return vista;
}

void Ponte::carregar(WebKitWebView* vista, std::string_view chave) {
  webkit_web_view_load_uri(vista, endereco_da_pagina(chave).c_str());
}

// Decision types other than navigation and new window (such as responses) return FALSE and are
// left to WebKit's default. A new-window request is always ignored. A navigation is allowed only
// when its address has the application's prefix.
gboolean Ponte::ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao,
                           WebKitPolicyDecisionType tipo, gpointer eu) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
      tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decisao);
  WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
  // No new windows at all; navigation only within the application's own pages.
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
      endereco_do_app(uri))
    return FALSE;
  // Refused requests are ignored and reported to the observer, if one is set. A missing URI is
  // reported as "".
  webkit_policy_decision_ignore(decisao);
  auto* ponte = static_cast<Ponte*>(eu);
  if (ponte->observador_) ponte->observador_(uri ? uri : "");
  return TRUE;
}

void Ponte::ao_carregar(WebKitWebView*, WebKitLoadEvent evento, gpointer info) {
  // A new document starts with no listeners.
  if (evento == WEBKIT_LOAD_COMMITTED) static_cast<Vista*>(info)->eventos.clear();
}

// Runs as the view goes away. Disconnecting first keeps any later signal from reaching the record,
// which erase then frees.
void Ponte::ao_destruir(GtkWidget* vista, gpointer info) {
  auto* v = static_cast<Vista*>(info);
  g_signal_handlers_disconnect_by_data(v->gestor, v);
  g_signal_handlers_disconnect_by_data(vista, v);
  v->ponte->vistas_.erase(WEBKIT_WEB_VIEW(vista));
}

// The reply and the JS context get an extra reference here, and that reference is released only
// inside entregar. Responder delivers exactly once, even when the call is dropped without an
// answer, so both references are always released.
gboolean Ponte::ao_receber(WebKitUserContentManager*, JSCValue* mensagem,
                           WebKitScriptMessageReply* resposta, gpointer info) {
  auto* vista = static_cast<Vista*>(info);
  webkit_script_message_reply_ref(resposta);
  JSCContext* contexto = JSC_CONTEXT(g_object_ref(jsc_value_get_context(mensagem)));
  Ponte* ponte = vista->ponte;
  // The answer may come from any thread; the page is answered on the main thread.
  Responder responder([ponte, resposta, contexto](std::string envelope) {
    auto entregar = [resposta, contexto, envelope = std::move(envelope)] {
      responder_na_pagina(resposta, contexto, envelope);
      webkit_script_message_reply_unref(resposta);
      g_object_unref(contexto);
    };
    ponte->fila_.postar(std::move(entregar));
  });
  // A message that is not a JS string leaves the text empty. ler_chamada then refuses it as "not a
  // JSON object".
  std::string texto;
  if (jsc_value_is_string(mensagem)) {
    gchar* s = jsc_value_to_string(mensagem);
    texto = s;
    g_free(s);
  }
  ponte->atender(*vista, texto, std::move(responder));
  return TRUE;
}

// Order matters: parse, then the permission check, then the built-in commands, then the
// dispatcher. Because of this, even "listen" and the version query must pass conferir_chamada.
// Whether the page's current address is the application's own is passed as `local`, so a page that
// left the application's origin is judged with that flag false.
void Ponte::atender(Vista& vista, std::string_view mensagem, Responder responder) {
  auto chamada = ler_chamada(mensagem);
  if (!chamada) {
    responder.responder(Texto{chamada.erro()});
    return;
  }
  const char* uri = webkit_web_view_get_uri(vista.vista);
  const bool local = uri != nullptr && endereco_do_app(uri);
  const std::string& cmd = chamada->comando;
  // No separate web view labels exist: each window has exactly one, named after it.
  auto admitida = aplicacao::conferir_chamada(tabela_, cmd, vista.rotulo, vista.rotulo, local);
  if (!admitida) {
    responder.responder(Texto{admitida.erro()});
    return;
  }
  // "listen" needs an object argument with a string "event" that passes nome_de_evento_valido.
  // Listening twice to the same name is harmless because the names are kept in a set. The call
  // resolves to null.
  if (cmd == aplicacao::kChaveOuvir) {
    const auto& args = chamada->argumentos;
    auto nome = args.is_object() ? args.find("event") : args.end();
    if (nome == args.end() || !nome->is_string() ||
        !nome_de_evento_valido(nome->get<std::string>())) {
      responder.responder(Texto{"invalid args `event` for command `listen`"});
      return;
    }
    vista.eventos.insert(nome->get<std::string>());
    responder.responder(Valor{"null"});
    return;
  }
  if (cmd == aplicacao::kChaveVersao) {
    responder.responder(Valor{nlohmann::json(std::string(aplicacao::kVersaoApp)).dump()});
    return;
  }
  // Without a dispatcher, every other admitted command is answered with a "not found" text instead
  // of being left pending.
  if (despachante_ == nullptr) {
    responder.responder(Texto{"Command " + cmd + " not found"});
    return;
  }
  despachante_->invocar(vista.rotulo, cmd, std::move(chamada->argumentos), std::move(responder));
}

// The name and payload are checked on the calling thread, so a bad event is refused at once. Only
// the finished message is posted to the main queue for delivery.
ResultadoDe<void, EventoRecusado> Ponte::emitir(std::string_view nome,
                                                std::string_view payload_json) {
  auto mensagem = mensagem_de_evento(nome, payload_json);
  if (!mensagem) return mensagem.erro();
  fila_.postar([this, n = std::string(nome), m = std::move(*mensagem)] { entregar(n, m); });
  return {};
}

// The message is embedded as a JSON string literal, so any quotes or script text in it cannot
// break out of the call. Invalid UTF-8 is replaced rather than throwing. It goes only to views
// whose current document asked to listen to this name.
void Ponte::entregar(const std::string& nome, const std::string& mensagem) {
  const std::string script =
      "window.__LIRNO_ENTREGAR__(" +
      nlohmann::json(mensagem).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
  for (auto& [vista, info] : vistas_) {
    if (!info->eventos.contains(nome)) continue;
    webkit_web_view_evaluate_javascript(vista, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace lirno::ponte
