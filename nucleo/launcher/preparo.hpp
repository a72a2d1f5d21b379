// Staging the launcher's own new version: its package downloaded, verified and unpacked into a
// staging folder, ready for the swap to take.
#pragma once

#include <optional>
#include <string>

#include "nucleo/apps/pacote.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/launcher/preparado.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::launcher {

// The app id the launcher's package is signed for ("lirno id=launcher versao=...").
inline constexpr std::string_view kIdDoLauncher = "launcher";

// Under the operation lock: a catalog in force (an expired one or a clock anomaly refuses),
// its launcher entry newer than the running version, that entry's package for this platform,
// verified with the entry's key only when the configuration lists that key, else with the
// root keys. A launcher below the catalog's minimum is not refused: it is the one that must
// update.
Resultado<apps::PacotePreparado> preparar_pacote_do_launcher(operacao::ContextoOperacao& ctx);

// The staged launcher as the swap gets it.
Resultado<LauncherPreparado> preparar_launcher(operacao::ContextoOperacao& ctx);

// The automatic swap's staging: nothing when the catalog offers no newer launcher
// (`launcher_novo`, the view's reading of it) or that version was tried here lately.
Resultado<std::optional<LauncherPreparado>> preparar_troca(
    operacao::ContextoOperacao& ctx, const std::optional<std::string>& launcher_novo);

}  // namespace lirno::launcher
