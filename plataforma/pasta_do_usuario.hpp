// The user's private temporary folder, where the launcher puts what only this user may
// see or change (the relocated uninstaller's copy, later the single-instance socket).
#pragma once

#include <filesystem>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// $XDG_RUNTIME_DIR when it is usable, else "/tmp/lirno-<uid>", created with mode 0700. A
// folder is usable only when it is an absolute path to a real folder (not a link), owned
// by the user, and neither its group nor others may write into it; anything else is
// refused, because another user could then swap what we put there.
ResultadoSo<std::filesystem::path> pasta_temporaria_do_usuario();
// The same rule with another shared base than "/tmp" (tests).
ResultadoSo<std::filesystem::path> pasta_temporaria_do_usuario(
    const std::filesystem::path& base_compartilhada);

}  // namespace lirno::plataforma
