// The real launcher program (its start-up, shell and command layer, built unconfigured)
// with a probe that reads its real pages through WebKit and writes what it saw to standard
// output, one line each. $LIRNO_SONDA picks the probe:
//   "partida"        waits for the catalog page's first painted view ("desenhada <ms since
//                    1970>") and stays; what the start benchmark times
//   "principal"      then writes the view a page's "visao" gets and the banner's text, holds
//                    the exit barrier, writes "pronto" and waits for an exit from outside
//                    (the tray's "Sair")
//   "sair_do_launcher"  the same, then the page itself calls the exit command
//   "mini"           in the window "mini": the answer of "visao", the state once the flow
//                    has its outcome, then, with the barrier held, the page's "mini_fechar"
//   "demo"           (the demo launcher's probe) clicks through the catalog page as a user
//                    would: installs "bloco", opens it, checks the list again, updates it,
//                    uninstalls it, writing each step's line, then "fim" or "falhou <why>"
// While the barrier is held, the exit's first pause on the main thread writes
// "saida esperou a barreira" and lets go of it, so the output shows that the exit waited.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "nucleo/autoatualizacao/barreira.hpp"
#include "nucleo/base/configuracao.hpp"
#include "plataforma/relogio.hpp"
#include "src/aplicativo/comandos_do_shell.hpp"
#include "src/programa/principal.hpp"
#include "tests/apoio/primeira_visao.hpp"
#ifdef LIRNO_SONDA_DEMO
#include "textos_demo.hpp"
#endif

namespace {

using lirno::janelas::Janelas;

std::unique_ptr<lirno::autoatualizacao::BarreiraDeSaida::Guarda> guarda;

void escrever(const std::string& linha) {
  std::fputs((linha + "\n").c_str(), stdout);
  std::fflush(stdout);
}

bool na_thread_principal() { return g_main_context_is_owner(g_main_context_default()); }

// Holds the process's exit barrier until the exit's first pause on the main thread.
void segurar_barreira() {
  if (auto g = lirno::autoatualizacao::barreira_de_saida().segurar())
    guarda = std::make_unique<lirno::autoatualizacao::BarreiraDeSaida::Guarda>(std::move(*g));
  lirno::plataforma::definir_espera([](std::chrono::milliseconds d) {
    if (na_thread_principal() && d == lirno::autoatualizacao::kPassoDaBarreira && guarda) {
      escrever("saida esperou a barreira");
      guarda.reset();
      return;
    }
    std::this_thread::sleep_for(d);
  });
}

// Runs `corpo` as an async function's body in the page; `depois` gets its result as JSON,
// or "!" and the message when it threw.
void chamar(WebKitWebView* vista, const std::string& corpo,
            std::function<void(std::string)> depois) {
  auto* f = new std::function<void(std::string)>(std::move(depois));
  webkit_web_view_call_async_javascript_function(
      vista, corpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* origem, GAsyncResult* r, gpointer dados) {
        std::unique_ptr<std::function<void(std::string)>> seguinte(
            static_cast<std::function<void(std::string)>*>(dados));
        GError* erro = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(origem),
                                                                            r, &erro);
        std::string texto;
        if (v == nullptr) {
          texto = std::string("!") + (erro ? erro->message : "?");
          if (erro) g_error_free(erro);
        } else {
          char* json = jsc_value_to_json(v, 0);
          texto = json ? json : "null";
          g_free(json);
          g_object_unref(v);
        }
        (*seguinte)(texto);
      },
      f);
}

// Evaluates an expression in the page, as a script would run in it, and answers its
// value as text.
void avaliar(WebKitWebView* vista, const std::string& expressao,
             std::function<void(std::string)> depois) {
  auto* f = new std::function<void(std::string)>(std::move(depois));
  webkit_web_view_evaluate_javascript(
      vista, expressao.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* origem, GAsyncResult* r, gpointer dados) {
        std::unique_ptr<std::function<void(std::string)>> seguinte(
            static_cast<std::function<void(std::string)>*>(dados));
        JSCValue* v =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(origem), r, nullptr);
        std::string texto = "!";
        if (v != nullptr) {
          char* s = jsc_value_to_string(v);
          texto = s ? s : "";
          g_free(s);
          g_object_unref(v);
        }
        (*seguinte)(texto);
      },
      f);
}

// Calls the command from the page, as the page's own script would, and answers
// {"ok": value} or {"erro": rejection}.
std::string invocar(const std::string& comando, const std::string& argumentos) {
  return "try { return {ok: await window.__LIRNO__.core.invoke('" + comando + "', " + argumentos +
         ")}; } catch (e) { return {erro: e}; }";
}

// The page's own report of its first painted view.
constexpr const char* kPrimeiraVisao = lirno::teste::kScriptPrimeiraVisao;

// Runs `depois` once the view has finished loading its page (at once when it has).
void quando_carregada(WebKitWebView* vista, std::function<void()> depois) {
  if (!webkit_web_view_is_loading(vista)) return depois();
  auto* f = new std::function<void()>(std::move(depois));
  g_signal_connect(
      vista, "load-changed",
      G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent evento, gpointer dados) {
        if (evento != WEBKIT_LOAD_FINISHED) return;
        g_signal_handlers_disconnect_by_data(v, dados);
        std::unique_ptr<std::function<void()>> g(static_cast<std::function<void()>*>(dados));
        (*g)();
      }),
      f);
}

void sondar_pagina_principal(WebKitWebView* v, const std::string& sonda) {
  chamar(v, kPrimeiraVisao, [v, sonda](std::string ms) {
    escrever("desenhada " + ms);
    if (sonda == "partida") return;
    chamar(v, invocar("visao", "{atualizar: false}"), [v, sonda](std::string visao) {
      escrever("visao " + visao);
      avaliar(v,
              "[...document.querySelectorAll('#faixas .ln-band:not([hidden]) .ln-band-t')]"
              ".map((e) => e.textContent).join(' | ')",
              [v, sonda](std::string faixa) {
                escrever("faixa " + faixa);
                segurar_barreira();
                escrever("pronto");
                if (sonda == "sair_do_launcher")
                  chamar(v, invocar("sair_do_launcher", "{}"),
                         [](std::string r) { escrever("resposta " + r); });
              });
    });
  });
}

// The demo, through the page's own controls. Each step waits (up to a minute) for what the
// user would wait for; the opened app's own record is checked by the test.
constexpr const char* kPassosDaDemo = R"js(
const esperar = async (o_que, cond) => {
  const fim = Date.now() + 60000;
  for (;;) {
    const v = cond();
    if (v) return v;
    if (Date.now() > fim) throw new Error('sem ' + o_que);
    await new Promise((r) => setTimeout(r, 50));
  }
};
const pri = () => document.querySelector('.cartao[data-id="bloco"] .primario');
const livre = (texto) => () => {
  const b = pri();
  return b && b.textContent === texto && !b.disabled && !b.classList.contains('ln-busy');
};
const texto = (seletor) => [...document.querySelectorAll(seletor)].map((e) => e.textContent);
await esperar('Instalar', livre('Instalar'));
pri().click();
await esperar('Abrir após instalar', livre('Abrir'));
passo('instalado');
pri().click();
await esperar('fim de abrir', () => !pri().classList.contains('ln-busy'));
passo('aberto');
// The demo host has published the next version: checking the list again shows it.
await esperar('Atualizar', () => {
  if (livre('Atualizar para 1.1.0')()) return true;
  const rec = document.getElementById('rec');
  if (!rec.disabled && !rec.classList.contains('ln-busy')) rec.click();
  return false;
});
pri().click();
await esperar('Abrir após atualizar', livre('Abrir'));
passo('atualizado ' + texto('.cartao[data-id="bloco"] .ver').join(''));
const desinstalar = () => [...document.querySelectorAll('.ln-menu .ln-mi')]
    .find((e) => e.textContent === 'Desinstalar');
await esperar('Desinstalar livre', () => {
  if (desinstalar() && !desinstalar().hasAttribute('aria-disabled') && !desinstalar().disabled)
    return true;
  document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));
  document.querySelector('[aria-label="Mais opções de Bloco de Notas"]').click();
  return false;
});
desinstalar().click();
const ok = await esperar('confirmação', () => [...document.querySelectorAll('.ln-dlg .ln-dlg-ft button')]
    .find((b) => b.textContent === 'Desinstalar'));
ok.click();
await esperar('Instalar após desinstalar', livre('Instalar'));
passo('desinstalado');
)js";

void sondar_demo(WebKitWebView* v) {
  chamar(v, kPrimeiraVisao, [v](std::string) {
    escrever("desenhada");
    chamar(v,
           std::string("const passos = []; const passo = (t) => passos.push(t); try { ") +
               kPassosDaDemo +
               " passos.push('fim'); } catch (e) { passos.push('falhou ' + e.message); } "
               "return passos;",
           [](std::string passos) { escrever("passos " + passos); });
  });
}

void sondar_principal(WebKitWebView* v, const std::string& sonda) {
  if (sonda == "demo") return quando_carregada(v, [v] { sondar_demo(v); });
  quando_carregada(v, [v, sonda] { sondar_pagina_principal(v, sonda); });
}

void sondar_mini(WebKitWebView* v) {
  quando_carregada(v, [v] {
    chamar(v, invocar("visao", "{atualizar: false}"), [v](std::string visao) {
      escrever("visao " + visao);
      // The page's own poll runs too; this one waits for the outcome.
      chamar(v,
             "for (;;) {"
             "  const e = await window.__LIRNO__.core.invoke('mini_estado', {});"
             "  if (e.fim) return e;"
             "  await new Promise((r) => setTimeout(r, 20));"
             "}",
             [v](std::string estado) {
               escrever("estado " + estado);
               segurar_barreira();
               chamar(v, invocar("mini_fechar", "{}"),
                      [](std::string r) { escrever("resposta " + r); });
             });
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  const char* s = std::getenv("LIRNO_SONDA");
  const std::string sonda = s ? s : "partida";
  const lirno::aplicativo::ObservadorDoShell observador = [sonda](Janelas& janelas) {
    if (sonda == "mini") {
      if (WebKitWebView* v = janelas.web_view("mini")) sondar_mini(v);
    } else if (WebKitWebView* v = janelas.web_view("principal")) {
      sondar_principal(v, sonda);
    }
  };
  lirno::TextosDeConstrucao textos = lirno::textos_embutidos();
#ifdef LIRNO_SONDA_DEMO
  lirno::demo::aplicar(textos);
  // The tests' copy of the demo host serves on a port of its own (tests/apoio/host_demo.hpp),
  // so that they run beside an open demo, which holds the port the texts name.
  std::string conectar_a;
  if (const char* porta = std::getenv("LIRNO_DEMO_PORTA")) {
    conectar_a = std::string(textos.conectar_a);
    conectar_a.replace(conectar_a.rfind(':') + 1, std::string::npos, porta);
    textos.conectar_a = conectar_a;
  }
#endif
  return lirno::programa::principal(argc, argv, textos, [&](lirno::programa::Aplicacao app) {
    return lirno::aplicativo::executar_aplicacao(std::move(app),
                                                 lirno::aplicativo::camada_de_comandos, observador);
  });
}
