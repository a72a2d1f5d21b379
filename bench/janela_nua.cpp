// The yardstick of bench_partida: a bare WebKitGTK window of our own, the same size as the
// catalog window, loading a page as large as the catalog page from a scheme of the same kind
// (served from memory), and nothing else. The page's script draws a few rows and marks its
// first painted view as the catalog page does (two animation frames after drawing); a probe
// reads that mark as the launcher's probe reads the catalog page's, and writes
// "desenhada <ms since 1970>" to standard output.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "tests/apoio/primeira_visao.hpp"

namespace {

std::string g_pagina;

void servir(WebKitURISchemeRequest* pedido, gpointer) {
  GInputStream* fluxo = g_memory_input_stream_new_from_data(
      g_pagina.data(), static_cast<gssize>(g_pagina.size()), nullptr);
  webkit_uri_scheme_request_finish(pedido, fluxo, static_cast<gint64>(g_pagina.size()),
                                   "text/html");
  g_object_unref(fluxo);
}

void ao_mudar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(vista, reinterpret_cast<gpointer>(ao_mudar_carga), nullptr);
  webkit_web_view_call_async_javascript_function(
      vista, lirno::teste::kScriptPrimeiraVisao, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* origem, GAsyncResult* r, gpointer) {
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(origem),
                                                                            r, nullptr);
        char* json = v ? jsc_value_to_json(v, 0) : nullptr;
        std::printf("desenhada %s\n", json ? json : "?");
        std::fflush(stdout);
        g_free(json);
        if (v) g_object_unref(v);
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  const std::size_t tamanho = std::stoul(argv[1]);
  g_pagina =
      "<!doctype html><html><head><meta charset=utf-8><title>nua</title></head>"
      "<body style='background:#f3f4f1;font:15px sans-serif'><main id=l></main><script>"
      "const l = document.getElementById('l');"
      "for (const n of ['Bloco de Notas', 'Planilha', 'Assinador']) {"
      "  const d = document.createElement('div'); d.textContent = n; l.append(d);"
      "}"
      "requestAnimationFrame(() => requestAnimationFrame(() => "
      "performance.mark('ln:primeira-visao')));"
      "</script>";
  while (g_pagina.size() + 20 < tamanho) g_pagina += "<!-- preenchimento -->";
  g_pagina += "</body></html>";
  WebKitWebContext* contexto = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(contexto, "nua", servir, nullptr, nullptr);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(janela), 1100, 640);
  gtk_window_set_position(GTK_WINDOW(janela), GTK_WIN_POS_CENTER);
  GtkWidget* vista =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, nullptr));
  g_signal_connect(vista, "load-changed", G_CALLBACK(ao_mudar_carga), nullptr);
  gtk_container_add(GTK_CONTAINER(janela), vista);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), "nua://localhost/index.html");
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
