// The tray's menu as data: its items from the service's view, what each item does when
// chosen, and the texts of the tooltip and the notification about a newer launcher.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/servico/fachada.hpp"

namespace lirno::bandeja {

inline constexpr std::string_view kIdBandeja = "bandeja";
inline constexpr std::string_view kDicaPadrao = "Lirno Launcher";
inline constexpr std::string_view kTituloNotificacao = "Lirno Launcher";

inline constexpr std::string_view kAbrirLauncher = "abrir-launcher";
inline constexpr std::string_view kLauncherNovo = "launcher-novo";
inline constexpr std::string_view kVerificar = "verificar";
inline constexpr std::string_view kSair = "sair";
inline constexpr std::string_view kPrefixoApp = "app:";

struct ItemMenu {
  std::string id;  // empty for a separator
  std::string texto;
  bool separador() const { return id.empty(); }
  bool operator==(const ItemMenu&) const = default;
};

// The menu for the view's rows (only those that can be opened and carry a valid id) and
// the newer launcher version it knows of, if any.
std::vector<ItemMenu> itens_do_menu(const std::vector<servico::Linha>& linhas,
                                    const std::optional<std::string>& launcher_novo);
// The same from the service: two views without a download; a failed view gives no rows
// (or no launcher item).
std::vector<ItemMenu> montar_itens_menu(servico::Fachada& fachada);

// GTK and the tray protocol read "_" as a mnemonic mark: a literal one is doubled.
std::string escapar_sublinhado(std::string_view texto);

struct MostrarPrincipal {
  bool operator==(const MostrarPrincipal&) const = default;
};
struct Sair {
  bool operator==(const Sair&) const = default;
};
struct VerificarAgora {
  bool operator==(const VerificarAgora&) const = default;
};
struct AbrirApp {
  std::string id;
  bool operator==(const AbrirApp&) const = default;
};
struct Nada {
  bool operator==(const Nada&) const = default;
};
using AcaoDoMenu = std::variant<Nada, MostrarPrincipal, Sair, VerificarAgora, AbrirApp>;

// What choosing the item with this id does (exact comparison).
AcaoDoMenu acao_do_menu(std::string_view id);

std::string dica_da_bandeja(const std::optional<std::string>& launcher_novo);
std::string corpo_da_notificacao(std::string_view versao);

}  // namespace lirno::bandeja
