// An app's Start-menu shortcut. It starts the launcher with "--abrir <id>", not the app,
// so that opening from the Start menu goes through the launcher's open operation; it shows
// the app's icon and starts in the app's folder. Links are found by display name only.
#pragma once

#include <filesystem>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::apps {

inline constexpr std::string_view kTextoAtalhoInseguro = "nome de atalho inseguro";

// Writes "<nome>.lnk" in `pasta` (created with its parents), replacing an existing link,
// and notifies the shell. `executavel` is the app's installed executable.
Resultado<void> criar_atalho_do_app(const std::filesystem::path& pasta, std::string_view id,
                                    std::string_view nome, const std::filesystem::path& executavel);

// "<pasta>/<nome>.lnk", refused ("nome de atalho inseguro") when the name holds "/", "\",
// ":" or a NUL, or the joined path is not directly inside `pasta`.
Resultado<std::filesystem::path> caminho_do_atalho(const std::filesystem::path& pasta,
                                                   std::string_view nome);

// Deletes the link; only the name check can fail, a missing or undeletable file is fine.
Resultado<void> remover_atalho_do_app(const std::filesystem::path& pasta, std::string_view nome);

}  // namespace lirno::apps
