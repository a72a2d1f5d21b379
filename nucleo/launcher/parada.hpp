// Stopping launcher processes before the launcher's executable is replaced or deleted.
// Best effort: nothing is reported; the caller never stops itself.
#pragma once

#include <cstdint>
#include <filesystem>

#include "nucleo/base/configuracao.hpp"

namespace lirno::launcher {

// Stops every launcher started from exactly `pasta` joined with the executable's name.
void parar_launcher_na_pasta(const std::filesystem::path& pasta);

// Stops every launcher started from the install folder whose file name begins with the
// executable's name (the ".old" and ".new" copies of a swap too), except the process `pid`.
void parar_outras_instancias(const LocaisDoLauncher& locais, std::uint32_t pid);

// The same, sparing the launchers started after `pid`: at a launcher's start, a later one
// is a launch handing its request over to it, not an old instance.
void parar_instancias_anteriores(const LocaisDoLauncher& locais, std::uint32_t pid);

}  // namespace lirno::launcher
