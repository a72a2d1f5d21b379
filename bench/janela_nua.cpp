// The yardstick of bench_partida: a bare WebKitGTK window of our own, the same size as the
// catalog window, loading a static page as large as the catalog page from a scheme of the
// same kind (served from memory), and nothing else.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

std::string g_pagina;

void servir(WebKitURISchemeRequest* pedido, gpointer) {
  GInputStream* fluxo = g_memory_input_stream_new_from_data(
      g_pagina.data(), static_cast<gssize>(g_pagina.size()), nullptr);
  webkit_uri_scheme_request_finish(pedido, fluxo, static_cast<gint64>(g_pagina.size()),
                                   "text/html");
  g_object_unref(fluxo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  const std::size_t tamanho = std::stoul(argv[1]);
  g_pagina =
      "<!doctype html><html><head><meta charset=utf-8><title>nua</title></head>"
      "<body style='background:#f3f4f1'>";
  while (g_pagina.size() + 20 < tamanho) g_pagina += "<!-- preenchimento -->";
  g_pagina += "</body></html>";
  WebKitWebContext* contexto = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(contexto, "nua", servir, nullptr, nullptr);
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(janela), 1100, 640);
  gtk_window_set_position(GTK_WINDOW(janela), GTK_WIN_POS_CENTER);
  GtkWidget* vista =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, nullptr));
  gtk_container_add(GTK_CONTAINER(janela), vista);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), "nua://localhost/index.html");
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
