// A stand-in for the desktop's StatusNotifier watcher, for the tray tests: it owns the
// watcher's name on the session bus it is given, says a host is registered, and writes one
// line "item <sender> <path>" to standard output for every item that registers. With
// "--recusar" it answers every item's registration with an error instead, and writes
// "recusado <sender> <path>" once the error is on its way.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name='org.kde.StatusNotifierWatcher'>
    <method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>
    <method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>
    <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
    <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
    <property name='ProtocolVersion' type='i' access='read'/>
    <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>
    <signal name='StatusNotifierHostRegistered'/>
  </interface>
</node>)";

GDBusNodeInfo* g_no = nullptr;
bool g_recusar = false;

void ao_chamar(GDBusConnection* c, const gchar* remetente, const gchar*, const gchar*,
               const gchar* metodo, GVariant* parametros, GDBusMethodInvocation* chamada,
               gpointer) {
  if (std::string(metodo) == "RegisterStatusNotifierItem" && g_recusar) {
    const gchar* servico = nullptr;
    g_variant_get(parametros, "(&s)", &servico);
    const std::string linha = std::string("recusado ") + remetente + " " + servico + "\n";
    g_dbus_method_invocation_return_dbus_error(chamada, "org.freedesktop.DBus.Error.AccessDenied",
                                               "item recusado");
    g_dbus_connection_flush_sync(c, nullptr, nullptr);
    std::fputs(linha.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  if (std::string(metodo) == "RegisterStatusNotifierItem") {
    const gchar* servico = nullptr;
    g_variant_get(parametros, "(&s)", &servico);
    // Answered and sent before the line, so that a test reading the line knows the item
    // has its answer.
    const std::string linha = std::string("item ") + remetente + " " + servico + "\n";
    g_dbus_connection_emit_signal(c, nullptr, "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", servico), nullptr);
    g_dbus_method_invocation_return_value(chamada, nullptr);
    g_dbus_connection_flush_sync(c, nullptr, nullptr);
    std::fputs(linha.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  g_dbus_method_invocation_return_value(chamada, nullptr);
}

GVariant* ao_ler(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                 const gchar* propriedade, GError**, gpointer) {
  const std::string p = propriedade;
  if (p == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (p == "ProtocolVersion") return g_variant_new_int32(0);
  return g_variant_new_strv(nullptr, 0);
}

const GDBusInterfaceVTable kTabela = {ao_chamar, ao_ler, nullptr, {nullptr}};

void ao_conectar(GDBusConnection* c, const gchar*, gpointer) {
  g_dbus_connection_register_object(c, "/StatusNotifierWatcher", g_no->interfaces[0], &kTabela,
                                    nullptr, nullptr, nullptr);
}

void ao_obter_nome(GDBusConnection*, const gchar*, gpointer) {
  std::printf("pronto\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  g_recusar = argc > 1 && std::string(argv[1]) == "--recusar";
  g_no = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                 ao_conectar, ao_obter_nome, nullptr, nullptr, nullptr);
  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(laco);
  return 0;
}
