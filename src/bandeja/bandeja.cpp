// The tray icon and the notifications. Whether a tray can stand is asked of the session
// bus first: without a StatusNotifier host the library would fall back to an old-style
// icon that nothing shows, and the launcher would hide its window with no way back.
#include "src/bandeja/bandeja.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>

namespace lirno::bandeja {

namespace {

// A watcher answers in milliseconds; the bound only matters on a bus slowed by a busy machine,
// where a short one would leave the launcher without its tray for the whole session.
constexpr int kEsperaBarramentoMs = 5000;

void ao_ativar(GtkMenuItem* item, gpointer bandeja) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lirno-id"));
  if (id != nullptr) static_cast<const Bandeja*>(bandeja)->escolher(id);
}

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
  ~Impl() {
    if (indicador != nullptr) {
      app_indicator_set_status(indicador, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicador);
    }
  }
};

std::unique_ptr<Bandeja> Bandeja::criar(const std::vector<ItemMenu>& itens, AoEscolher ao_escolher,
                                        const std::optional<std::filesystem::path>& icone) {
  if (!ha_hospedeiro_de_bandeja()) return nullptr;
  std::unique_ptr<Bandeja> b(new Bandeja());
  b->impl_ = std::make_unique<Impl>();
  b->ao_escolher_ = std::move(ao_escolher);
  const std::string imagem = icone ? icone->string() : std::string("application-x-executable");
  b->impl_->indicador = app_indicator_new("lirno-launcher", imagem.c_str(),
                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (b->impl_->indicador == nullptr) return nullptr;
  app_indicator_set_title(b->impl_->indicador, b->dica_.c_str());
  b->definir_menu(itens);
  app_indicator_set_status(b->impl_->indicador, APP_INDICATOR_STATUS_ACTIVE);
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
