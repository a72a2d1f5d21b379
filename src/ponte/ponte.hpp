// The web bridge: the application's scheme served from the asset table with the policy
// header, one content manager per web view registered with its window's label, calls
// checked against the permission table before anything runs, answers through an
// envelope, events delivered to the pages that listen, and nothing shown that is not ours.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/aplicacao/permissoes.hpp"
#include "src/ativos/tabela.hpp"
#include "src/janelas/fila.hpp"
#include "src/ponte/protocolo.hpp"

namespace lirno::ponte {

// Where the application's commands go once the bridge admitted them.
class Despachante {
 public:
  virtual ~Despachante() = default;
  // Runs on the main thread for every admitted application command of a page shown in the
  // window `rotulo`; answers through `responder` before it returns or later, from any thread.
  virtual void invocar(std::string_view rotulo, const std::string& comando,
                       nlohmann::json argumentos, Responder responder) = 0;
};

class Ponte {
 public:
  Ponte(const ativos::TabelaAtivos& ativos, const aplicacao::TabelaResolvida& tabela,
        std::string politica, janelas::FilaPrincipal& fila);
  ~Ponte();
  Ponte(const Ponte&) = delete;
  Ponte& operator=(const Ponte&) = delete;

  void definir_despachante(Despachante* despachante) { despachante_ = despachante; }
  // Told of every navigation or new window refused (diagnostics and tests).
  void definir_observador_de_recusas(std::function<void(const std::string& uri)> observador) {
    observador_ = std::move(observador);
  }

  // A web view for the window `rotulo`, its content manager registered with that label.
  // `pasta_de_dados` gives it browser data of its own; otherwise it shares the default.
  WebKitWebView* criar_web_view(const std::string& rotulo,
                                const std::optional<std::filesystem::path>& pasta_de_dados);
  // Loads the page with that asset key.
  static void carregar(WebKitWebView* vista, std::string_view chave);

  // Sends the event to every page that listens to it. Any thread; the delivery happens on
  // the main thread, in posting order. Refused for a bad name or a payload that is no JSON.
  ResultadoDe<void, EventoRecusado> emitir(std::string_view nome, std::string_view payload_json);

 private:
  struct Vista;
  WebKitWebContext* contexto_para(const std::optional<std::filesystem::path>& pasta);
  static void servir(WebKitURISchemeRequest* pedido, gpointer eu);
  static gboolean ao_receber(WebKitUserContentManager* gestor, JSCValue* mensagem,
                             WebKitScriptMessageReply* resposta, gpointer vista);
  static gboolean ao_decidir(WebKitWebView* vista, WebKitPolicyDecision* decisao,
                             WebKitPolicyDecisionType tipo, gpointer eu);
  static void ao_carregar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer info);
  static void ao_destruir(GtkWidget* vista, gpointer info);
  void atender(Vista& vista, std::string_view mensagem, Responder responder);
  void entregar(const std::string& nome, const std::string& mensagem);

  const ativos::TabelaAtivos& ativos_;
  const aplicacao::TabelaResolvida& tabela_;
  std::string politica_;
  janelas::FilaPrincipal& fila_;
  Despachante* despachante_ = nullptr;
  std::function<void(const std::string&)> observador_;
  std::map<std::string, WebKitWebContext*> contextos_;  // by data folder; "" the default
  std::map<WebKitWebView*, std::unique_ptr<Vista>> vistas_;
};

}  // namespace lirno::ponte
