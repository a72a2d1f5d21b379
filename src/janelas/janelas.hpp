// The windows by label: each a GTK window holding one web view of the bridge, made from
// its description, looked up, shown, hidden, closed and dragged by its label. A close
// request of the catalog window becomes hiding while the tray icon exists.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "src/janelas/descricao.hpp"
#include "src/ponte/ponte.hpp"

namespace lirno::janelas {

class Janelas {
 public:
  // `bandeja_ativa` is read at every close request; `ao_fechar_a_ultima` runs when the
  // last window has gone (the application then ends).
  Janelas(ponte::Ponte& ponte, programa::Modo modo, const std::atomic<bool>& bandeja_ativa,
          std::function<void()> ao_fechar_a_ultima);
  ~Janelas();
  Janelas(const Janelas&) = delete;
  Janelas& operator=(const Janelas&) = delete;

  // Main thread. Fails with a text when the label is taken or the window cannot be made.
  ResultadoDe<void, std::string> criar(const DescricaoJanela& descricao);
  bool existe(std::string_view rotulo) const;
  GtkWindow* janela(std::string_view rotulo) const;
  WebKitWebView* web_view(std::string_view rotulo) const;
  // Show, take out of the minimized state, give the keyboard focus; false without window.
  bool mostrar(std::string_view rotulo);
  bool esconder(std::string_view rotulo);
  // Asks the window to close, as its close button would; false without window.
  bool pedir_fechamento(std::string_view rotulo);
  // Starts moving the window with the mouse (the frameless installer window).
  bool arrastar(std::string_view rotulo);
  // Sets the default icon of every window from PNG bytes; false when they do not decode.
  static bool definir_icone_padrao(std::string_view png);

 private:
  struct Entrada;
  static gboolean ao_pedir_fechar(GtkWidget* janela, GdkEvent*, gpointer entrada);
  static void ao_destruir(GtkWidget* janela, gpointer entrada);
  static void ao_realizar(GtkWidget* janela, gpointer entrada);

  ponte::Ponte& ponte_;
  programa::Modo modo_;
  const std::atomic<bool>& bandeja_ativa_;
  std::function<void()> ao_fechar_a_ultima_;
  std::map<std::string, std::unique_ptr<Entrada>, std::less<>> janelas_;
};

// The primary monitor (the one holding the screen's origin) in physical pixels; nothing
// when the display has none.
std::optional<Monitor> monitor_primario();

}  // namespace lirno::janelas
