// Windows over GTK 3. Sizes are logical pixels, which GTK scales itself. The settings that
// X11 cannot express directly (no minimize button) go to the window manager as hints.
#include "src/janelas/janelas.hpp"

#include <cmath>

namespace lirno::janelas {

// One record per window, owned by `janelas_`. Its address is the data pointer for the window's GTK
// signal handlers, and `dono` lets the static handlers reach the owning Janelas. The record is
// valid only until ao_destruir erases it.
struct Janelas::Entrada {
  Janelas* dono;
  std::string rotulo;
  DescricaoJanela descricao;
  GtkWindow* janela;
  WebKitWebView* vista;
};

namespace {

// Rounds to the nearest integer, halves away from zero, so 1100.4 gives 1100 and 899.5 gives 900.
gint inteiro(double v) { return static_cast<gint>(std::lround(v)); }

}  // namespace

Janelas::Janelas(ponte::Ponte& ponte, programa::Modo modo, const std::atomic<bool>& bandeja_ativa,
                 std::function<void()> ao_fechar_a_ultima)
    : ponte_(ponte),
      modo_(modo),
      bandeja_ativa_(bandeja_ativa),
      ao_fechar_a_ultima_(std::move(ao_fechar_a_ultima)) {}

Janelas::~Janelas() {
  // The entries are moved into a local map so they stay alive while their windows are destroyed.
  // The handlers are disconnected first, so the destroy signal neither erases from a map nor runs
  // `ao_fechar_a_ultima_` during teardown.
  auto janelas = std::move(janelas_);
  for (auto& [rotulo, e] : janelas) {
    g_signal_handlers_disconnect_by_data(e->janela, e.get());
    gtk_widget_destroy(GTK_WIDGET(e->janela));
  }
}

ResultadoDe<void, std::string> Janelas::criar(const DescricaoJanela& d) {
  // Labels are unique. Creating a second window with a label already in use fails and leaves the
  // existing window untouched.
  if (existe(d.rotulo)) return "a window labelled `" + d.rotulo + "` already exists";
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (w == nullptr) return std::string("the window could not be created");
  GtkWindow* janela = GTK_WINDOW(w);
  gtk_window_set_title(janela, d.titulo.c_str());
  gtk_window_set_default_size(janela, inteiro(d.tamanho.largura), inteiro(d.tamanho.altura));
  if (d.minimo) {
    GdkGeometry g{};
    g.min_width = inteiro(d.minimo->largura);
    g.min_height = inteiro(d.minimo->altura);
    // Only a minimum size is hinted; no maximum is set.
    gtk_window_set_geometry_hints(janela, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  if (!d.redimensionavel) {
    // Without a minimum the natural size would win over the requested one.
    gtk_widget_set_size_request(w, inteiro(d.tamanho.largura), inteiro(d.tamanho.altura));
  }
  gtk_window_set_resizable(janela, d.redimensionavel ? TRUE : FALSE);
  gtk_window_set_decorated(janela, d.moldura ? TRUE : FALSE);
  gtk_window_set_keep_above(janela, d.sempre_acima ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(janela, d.na_barra_de_tarefas ? FALSE : TRUE);
  gtk_window_set_skip_pager_hint(janela, d.na_barra_de_tarefas ? FALSE : TRUE);
  gtk_window_set_focus_on_map(janela, d.foco_ao_abrir ? TRUE : FALSE);
  gtk_window_set_position(janela, GTK_WIN_POS_CENTER);

  WebKitWebView* vista = ponte_.criar_web_view(d.rotulo, d.pasta_de_dados);
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(vista));

  // The entry is stored before the page loads and before the window is shown or realized, so the
  // handlers connected here find it from their first signal.
  auto e = std::make_unique<Entrada>(Entrada{this, d.rotulo, d, janela, vista});
  g_signal_connect(w, "delete-event", G_CALLBACK(&Janelas::ao_pedir_fechar), e.get());
  g_signal_connect(w, "destroy", G_CALLBACK(&Janelas::ao_destruir), e.get());
  g_signal_connect(w, "realize", G_CALLBACK(&Janelas::ao_realizar), e.get());
  janelas_.emplace(d.rotulo, std::move(e));

  ponte::Ponte::carregar(vista, d.pagina);
  gtk_widget_show(GTK_WIDGET(vista));
  if (d.visivel) {
    gtk_widget_show(w);
    gtk_window_present(janela);
  } else {
    // Realizing a hidden window fires ao_realizar now, so the window manager functions are already
    // in place when the tray first shows it.
    gtk_widget_realize(w);
  }
  return {};
}

void Janelas::ao_realizar(GtkWidget* janela, gpointer entrada) {
  const auto& d = static_cast<Entrada*>(entrada)->descricao;
  GdkWindow* gdk = gtk_widget_get_window(janela);
  if (gdk == nullptr) return;
  // Moving and closing are always allowed; resizing, minimizing and maximizing follow the
  // description. For the mini window this leaves only move and close.
  int funcoes = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (d.redimensionavel) funcoes |= GDK_FUNC_RESIZE;
  if (d.minimizavel) funcoes |= GDK_FUNC_MINIMIZE;
  if (d.maximizavel) funcoes |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(funcoes));
}

bool Janelas::existe(std::string_view rotulo) const { return janelas_.contains(rotulo); }

GtkWindow* Janelas::janela(std::string_view rotulo) const {
  auto it = janelas_.find(rotulo);
  return it == janelas_.end() ? nullptr : it->second->janela;
}

WebKitWebView* Janelas::web_view(std::string_view rotulo) const {
  auto it = janelas_.find(rotulo);
  return it == janelas_.end() ? nullptr : it->second->vista;
}

bool Janelas::mostrar(std::string_view rotulo) {
  GtkWindow* j = janela(rotulo);
  if (j == nullptr) return false;
  gtk_widget_show(GTK_WIDGET(j));
  gtk_window_deiconify(j);
  gtk_window_present(j);
  return true;
}

bool Janelas::esconder(std::string_view rotulo) {
  GtkWindow* j = janela(rotulo);
  if (j == nullptr) return false;
  gtk_widget_hide(GTK_WIDGET(j));
  return true;
}

bool Janelas::pedir_fechamento(std::string_view rotulo) {
  GtkWindow* j = janela(rotulo);
  if (j == nullptr) return false;
  // This behaves like the close button: it raises a delete event, so the request passes through
  // ao_pedir_fechar and may end in hiding instead of closing.
  gtk_window_close(j);
  return true;
}

bool Janelas::arrastar(std::string_view rotulo) {
  GtkWindow* j = janela(rotulo);
  if (j == nullptr) return false;
  // The drag uses the event being handled, with its root coordinates, button and time. Without
  // such an event it falls back to the default seat's pointer position, button 1 and the current
  // time.
  GdkEvent* evento = gtk_get_current_event();
  gdouble x = 0, y = 0;
  guint botao = 1;
  guint32 instante = GDK_CURRENT_TIME;
  GdkDevice* dispositivo = nullptr;
  if (evento != nullptr) {
    gdk_event_get_root_coords(evento, &x, &y);
    gdk_event_get_button(evento, &botao);
    instante = gdk_event_get_time(evento);
    dispositivo = gdk_event_get_device(evento);
  } else {
    GdkSeat* assento = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(j)));
    dispositivo = assento ? gdk_seat_get_pointer(assento) : nullptr;
    gint ix = 0, iy = 0;
    if (dispositivo) gdk_device_get_position(dispositivo, nullptr, &ix, &iy);
    x = ix;
    y = iy;
  }
  // No drag starts on a hidden window or without a pointer device, and the call returns false.
  const bool ok = dispositivo != nullptr && gtk_widget_get_visible(GTK_WIDGET(j));
  if (ok) {
    gtk_window_begin_move_drag(j, static_cast<gint>(botao), static_cast<gint>(x),
                               static_cast<gint>(y), instante);
  }
  // The current event is a copy, and it is freed whether or not a drag started.
  if (evento != nullptr) gdk_event_free(evento);
  return ok;
}

gboolean Janelas::ao_pedir_fechar(GtkWidget* janela, GdkEvent*, gpointer entrada) {
  auto* e = static_cast<Entrada*>(entrada);
  Janelas* dono = e->dono;
  const auto decisao =
      janelas::ao_pedir_fechar(dono->modo_, e->rotulo, dono->bandeja_ativa_.load());
  // Returning FALSE lets GTK go on to destroy the window. Returning TRUE after hiding stops that
  // destruction, so the entry and its web view remain.
  if (decisao == AoFechar::Fechar) return FALSE;
  gtk_widget_hide(janela);
  return TRUE;
}

void Janelas::ao_destruir(GtkWidget*, gpointer entrada) {
  auto* e = static_cast<Entrada*>(entrada);
  Janelas* dono = e->dono;
  dono->janelas_.erase(e->rotulo);  // `e` is gone from here on
  // The last-window callback runs only when the map becomes empty. Windows torn down in ~Janelas
  // never reach this point, because their handlers are disconnected first.
  if (dono->janelas_.empty() && dono->ao_fechar_a_ultima_) dono->ao_fechar_a_ultima_();
}

bool Janelas::definir_icone_padrao(std::string_view png) {
  GdkPixbufLoader* leitor = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (leitor == nullptr) return false;
  const bool lido = gdk_pixbuf_loader_write(leitor, reinterpret_cast<const guchar*>(png.data()),
                                            png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(leitor, nullptr);
  GdkPixbuf* imagem = lido ? gdk_pixbuf_loader_get_pixbuf(leitor) : nullptr;
  if (imagem != nullptr) gtk_window_set_default_icon(imagem);
  // If the write failed, the short-circuit skipped the loader's close, so it is closed here before
  // the reference is dropped.
  if (!lido) gdk_pixbuf_loader_close(leitor, nullptr);
  g_object_unref(leitor);
  return imagem != nullptr;
}

std::optional<Monitor> monitor_primario() {
  GdkDisplay* tela = gdk_display_get_default();
  if (tela == nullptr) return std::nullopt;
  // The monitor holding the point (0, 0) is preferred; the display's primary monitor is only the
  // fallback.
  GdkMonitor* m = gdk_display_get_monitor_at_point(tela, 0, 0);
  if (m == nullptr) m = gdk_display_get_primary_monitor(tela);
  if (m == nullptr) return std::nullopt;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  const int escala = gdk_monitor_get_scale_factor(m);
  // GDK gives logical pixels; the rule takes physical ones with their factor.
  Monitor r;
  // Worked example: a logical geometry of 1280 x 720 at factor 2 gives 2560 x 1440 with escala 2,
  // which tamanho_principal divides back to 1280 x 720. Negative products are clamped to 0.
  r.largura = static_cast<std::uint32_t>(std::max(0, g.width * escala));
  r.altura = static_cast<std::uint32_t>(std::max(0, g.height * escala));
  r.escala = escala;
  return r;
}

}  // namespace lirno::janelas
