// Starting the restored launcher again after the start-up check rolled a swap back.
#pragma once

#include <filesystem>

#include "nucleo/base/erro.hpp"

namespace lirno::autoatualizacao {

// Starts `caminho` (the process's own executable path, which now holds the restored
// launcher) detached and without arguments; an application bundle folder is handed to the
// program "open". Success means it started; the caller then ends.
Resultado<void> reabrir_launcher(const std::filesystem::path& caminho);

}  // namespace lirno::autoatualizacao
