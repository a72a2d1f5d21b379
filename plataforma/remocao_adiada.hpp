// Removing a program's own file after the program has ended: what the relocated
// uninstaller needs to take its temporary copy away.
#pragma once

#include <chrono>
#include <filesystem>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// Returns at once. A detached process of our own (no shell, no program started, the
// paths never turned into a command line) waits until this process has ended, or until
// `limite` has passed, then removes the entry `arquivo` (a link itself, never what it
// leads to) and after it the folder that held it, only when that folder is then empty.
// The folders are opened now, so a later rename of them cannot redirect the removal.
// Fails when the folders cannot be opened or the process cannot be made.
ResultadoSo<void> remover_ao_terminar(const std::filesystem::path& arquivo,
                                      std::chrono::milliseconds limite);

}  // namespace lirno::plataforma
