// Removing one installed app with everything the launcher made for it: its shortcut, its
// Uninstall entry and file associations, its browser host registrations, its whole app
// folder and its record.
#pragma once

#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

// Removes the app `id` and drops its record from the loaded state (the caller saves and
// holds the operation lock). No record: success, nothing touched. Failures of the
// shortcut, Uninstall-entry and association removals are ignored; a failed deletion of a
// browser registration, or a failed or refused removal of the app folder, ends the removal
// with that error and keeps the record. An app folder that is a link loses only the link.
Resultado<void> remover_instalado(operacao::ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::apps
