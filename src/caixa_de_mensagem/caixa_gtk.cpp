// The message box with a display: a modal GTK information dialog, kept above other
// windows and presented so that it comes to the front.
#include <gtk/gtk.h>

#include <string>

#include "plataforma/variaveis.hpp"
#include "src/caixa_de_mensagem/caixa_de_mensagem.hpp"

namespace lirno::caixa_de_mensagem {

namespace {

bool ha_tela() {
  for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    auto v = plataforma::ler_variavel(nome);
    if (v && !v->empty()) return true;
  }
  return false;
}

class CaixaGtk final : public CaixaDeMensagem {
 public:
  void informar(std::string_view titulo, std::string_view texto) override {
    if (!iniciar()) return reserva_.informar(titulo, texto);
    const std::string t(titulo), m(texto);
    GtkWidget* dialogo = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                                GTK_BUTTONS_OK, "%s", m.c_str());
    gtk_window_set_title(GTK_WINDOW(dialogo), t.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialogo), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialogo), GTK_WIN_POS_CENTER);
    gtk_window_present(GTK_WINDOW(dialogo));
    gtk_dialog_run(GTK_DIALOG(dialogo));
    gtk_widget_destroy(dialogo);
    // Let the window actually go before the process carries on or ends.
    while (gtk_events_pending()) gtk_main_iteration();
  }

 private:
  bool iniciar() {
    if (!tentado_) {
      tentado_ = true;
      iniciado_ = gtk_init_check(nullptr, nullptr) == TRUE;
    }
    return iniciado_;
  }
  bool tentado_ = false;
  bool iniciado_ = false;
  CaixaNoErroPadrao reserva_;
};

}  // namespace

std::unique_ptr<CaixaDeMensagem> caixa_do_sistema() {
  if (!ha_tela()) return std::make_unique<CaixaNoErroPadrao>();
  return std::make_unique<CaixaGtk>();
}

}  // namespace lirno::caixa_de_mensagem
