// Uninstalling one app with the components only it required, and removing every app.
#pragma once

#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

// Drops the user's own reason to keep the app `id` and, when no other app still requires
// it, removes it together with each component that only it required (the caller holds the
// operation lock). No record: its leftover Uninstall entry and associations go, and the
// answer is AppDesconhecido (no leftover is touched when an installed app's id equals `id`
// but for letter case). Any folder to be removed in use: EmUso, nothing changed.
// Saves the state. When a removal fails, the apps removed before it lose their records and
// that state is saved before the error is returned, so the state never lists an app whose
// files are gone.
Resultado<void> desinstalar_app(operacao::ContextoOperacao& ctx, std::string_view id);

// Removes every installed app in ascending id order, whatever its reasons; any app folder
// in use refuses the whole call first (EmUso). Saves the state, after a failed removal too
// when some apps were already removed.
Resultado<void> remover_todos_os_apps(operacao::ContextoOperacao& ctx);

struct Diario;
// The way out of a removal whose process died: the apps it named are removed, the reason
// it took away is gone from the others, and the state is saved.
void retomar_remocao(operacao::ContextoOperacao& ctx, const Diario& diario);

}  // namespace lirno::apps
