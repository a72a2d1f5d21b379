// The tray icon and the notifications. Whether a tray can stand is asked of the session
// bus first: without a StatusNotifier host the library would fall back to an old-style
// icon that nothing shows, and the launcher would hide its window with no way back. For
// the same reason a tray counts only once the watcher has accepted the item.
#include "src/bandeja/bandeja.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>

#include <mutex>

namespace lirno::bandeja {

namespace {

// A watcher answers in milliseconds; the bound only matters on a bus slowed by a busy machine,
// where a short one would leave the launcher without its tray for the whole session.
constexpr int kEsperaBarramentoMs = 5000;

void ao_ativar(GtkMenuItem* item, gpointer bandeja) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lirno-id"));
  if (id != nullptr) static_cast<const Bandeja*>(bandeja)->escolher(id);
}

// The watcher's answer to the item's registration. The library registers the item on its
// own, asynchronously, over the process's shared session connection, and keeps a refusal to
// itself (it only falls back to an old-style icon). So the answer is read off that
// connection: a filter notes the serial of the library's RegisterStatusNotifierItem call as
// it goes out and the reply that carries it as it comes in. Registering the item a second
// time ourselves would register it twice and still not tell what the watcher made of the
// library's own call, and the indicator's "connection-changed" signal says nothing of a
// refusal.
class RespostaDoRegistro {
 public:
  enum class Estado { Esperando, Aceito, Recusado };

  // Main thread, before the indicator exists, so that its call cannot go out unseen.
  static RespostaDoRegistro* observar(GDBusConnection* barramento) {
    auto* r = new RespostaDoRegistro(barramento);
    r->filtro_ = g_dbus_connection_add_filter(barramento, &RespostaDoRegistro::filtrar, r,
                                              &RespostaDoRegistro::liberar);
    return r;
  }

  // Stops observing; `this` may be gone afterwards.
  void encerrar() {
    // The filter may still be running on the bus's thread: `liberar` deletes us once not.
    g_dbus_connection_remove_filter(barramento_, filtro_);
  }

  // Turns the main context until the watcher has answered or `limite_ms` has passed (no
  // answer then), and stops observing.
  Estado aguardar_e_encerrar(int limite_ms) {
    bool expirou = false;
    GSource* limite = g_timeout_source_new(static_cast<guint>(limite_ms));
    g_source_set_callback(
        limite,
        +[](gpointer e) -> gboolean {
          *static_cast<bool*>(e) = true;
          return G_SOURCE_REMOVE;
        },
        &expirou, nullptr);
    g_source_attach(limite, contexto_);
    while (estado() == Estado::Esperando && !expirou) g_main_context_iteration(contexto_, TRUE);
    g_source_destroy(limite);
    g_source_unref(limite);
    const Estado fim = estado();
    encerrar();
    return fim;
  }

 private:
  explicit RespostaDoRegistro(GDBusConnection* barramento)
      : barramento_(G_DBUS_CONNECTION(g_object_ref(barramento))),
        contexto_(g_main_context_ref_thread_default()) {}
  ~RespostaDoRegistro() {
    g_main_context_unref(contexto_);
    g_object_unref(barramento_);
  }
  static void liberar(gpointer r) { delete static_cast<RespostaDoRegistro*>(r); }

  Estado estado() {
    std::lock_guard t(mutex_);
    return estado_;
  }

  // The bus's own thread.
  static GDBusMessage* filtrar(GDBusConnection*, GDBusMessage* m, gboolean chegando,
                               gpointer dados) {
    auto* r = static_cast<RespostaDoRegistro*>(dados);
    const GDBusMessageType tipo = g_dbus_message_get_message_type(m);
    std::lock_guard t(r->mutex_);
    if (!chegando) {
      if (tipo == G_DBUS_MESSAGE_TYPE_METHOD_CALL && !r->serial_ &&
          g_strcmp0(g_dbus_message_get_member(m), "RegisterStatusNotifierItem") == 0)
        r->serial_ = g_dbus_message_get_serial(m);
    } else if ((tipo == G_DBUS_MESSAGE_TYPE_METHOD_RETURN ||
                tipo == G_DBUS_MESSAGE_TYPE_ERROR) &&
               r->serial_ && g_dbus_message_get_reply_serial(m) == *r->serial_ &&
               r->estado_ == Estado::Esperando) {
      r->estado_ =
          tipo == G_DBUS_MESSAGE_TYPE_METHOD_RETURN ? Estado::Aceito : Estado::Recusado;
      g_main_context_wakeup(r->contexto_);
    }
    return m;
  }

  GDBusConnection* barramento_;
  GMainContext* contexto_;
  guint filtro_ = 0;
  std::mutex mutex_;
  std::optional<guint32> serial_;
  Estado estado_ = Estado::Esperando;
};

}  // namespace

bool ha_hospedeiro_de_bandeja() {
  // No session bus known: never let GLib start one of its own through X11.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
  GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (barramento == nullptr) return false;
  GVariant* r = g_dbus_connection_call_sync(
      barramento, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kEsperaBarramentoMs, nullptr,
      nullptr);
  bool ha = false;
  if (r != nullptr) {
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    ha =
        v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v);
    if (v != nullptr) g_variant_unref(v);
    g_variant_unref(r);
  }
  g_object_unref(barramento);
  return ha;
}

struct Bandeja::Impl {
  AppIndicator* indicador = nullptr;
  GtkWidget* menu = nullptr;  // held by the indicator
  const Bandeja* dono = nullptr;
  ~Impl() {
    if (indicador == nullptr) return;
    app_indicator_set_status(indicador, APP_INDICATOR_STATUS_PASSIVE);
    // A registration still in flight keeps the indicator alive after us; its menu must no
    // longer reach the tray object that is going away.
    if (menu != nullptr) {
      GList* filhos = gtk_container_get_children(GTK_CONTAINER(menu));
      for (GList* f = filhos; f != nullptr; f = f->next)
        g_signal_handlers_disconnect_by_data(f->data, const_cast<Bandeja*>(dono));
      g_list_free(filhos);
    }
    g_object_unref(indicador);
  }
};

std::unique_ptr<Bandeja> Bandeja::criar(const std::vector<ItemMenu>& itens, AoEscolher ao_escolher,
                                        const std::optional<std::filesystem::path>& icone) {
  if (!ha_hospedeiro_de_bandeja()) return nullptr;
  GDBusConnection* barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (barramento == nullptr) return nullptr;
  RespostaDoRegistro* resposta = RespostaDoRegistro::observar(barramento);
  g_object_unref(barramento);
  std::unique_ptr<Bandeja> b(new Bandeja());
  b->impl_ = std::make_unique<Impl>();
  b->impl_->dono = b.get();
  b->ao_escolher_ = std::move(ao_escolher);
  const std::string imagem = icone ? icone->string() : std::string("application-x-executable");
  b->impl_->indicador = app_indicator_new("lirno-launcher", imagem.c_str(),
                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (b->impl_->indicador == nullptr) {
    resposta->encerrar();
    return nullptr;
  }
  app_indicator_set_title(b->impl_->indicador, b->dica_.c_str());
  b->definir_menu(itens);
  app_indicator_set_status(b->impl_->indicador, APP_INDICATOR_STATUS_ACTIVE);
  // Bounded as the question for a host is: a refusal, an error or silence is no tray.
  if (resposta->aguardar_e_encerrar(kEsperaBarramentoMs) != RespostaDoRegistro::Estado::Aceito)
    return nullptr;
  return b;
}

Bandeja::~Bandeja() = default;

void Bandeja::definir_menu(const std::vector<ItemMenu>& itens) {
  GtkWidget* menu = gtk_menu_new();
  GtkMenuItem* primeiro = nullptr;
  for (const auto& i : itens) {
    GtkWidget* w;
    if (i.separador()) {
      w = gtk_separator_menu_item_new();
    } else {
      w = gtk_menu_item_new_with_mnemonic(escapar_sublinhado(i.texto).c_str());
      g_object_set_data_full(G_OBJECT(w), "lirno-id", g_strdup(i.id.c_str()), g_free);
      g_signal_connect(w, "activate", G_CALLBACK(ao_ativar), this);
      if (primeiro == nullptr) primeiro = GTK_MENU_ITEM(w);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  itens_ = itens;
  app_indicator_set_menu(impl_->indicador, GTK_MENU(menu));
  impl_->menu = menu;
  // The middle click (the only click the protocol reports) opens the launcher.
  if (primeiro != nullptr)
    app_indicator_set_secondary_activate_target(impl_->indicador, GTK_WIDGET(primeiro));
}

void Bandeja::definir_dica(std::string dica) {
  dica_ = std::move(dica);
  app_indicator_set_title(impl_->indicador, dica_.c_str());
}

void Bandeja::escolher(const std::string& id) const {
  if (ao_escolher_) ao_escolher_(id);
}

void notificar(const std::string& titulo, const std::string& corpo) {
  if (!notify_is_initted() && !notify_init("Lirno Launcher")) return;
  NotifyNotification* n = notify_notification_new(titulo.c_str(), corpo.c_str(), nullptr);
  if (n == nullptr) return;
  notify_notification_show(n, nullptr);
  g_object_unref(n);
}

}  // namespace lirno::bandeja
