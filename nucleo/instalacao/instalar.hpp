// The launcher's own install for the current user: its executable copied into the install
// folder, its Start-menu shortcut, its Uninstall entry, registration values and URL
// protocol, reported in three stages.
#pragma once

#include <chrono>
#include <filesystem>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "plataforma/registro.hpp"

namespace lirno::instalacao {

// The copy is tried this many times, this far apart, while the old executable is in use.
inline constexpr unsigned kTentativasDeCopia = 8;
inline constexpr std::chrono::milliseconds kPausaDaCopia{250};

// The temporary copy beside the installed executable, renamed over it once whole.
std::filesystem::path copia_temporaria(const LocaisDoLauncher& locais);

// Installs the running executable `origem` for the user. Reports ("copiando", 8),
// ("copiando", 55), ("atalhos", 60), ("atalhos", 80), ("registro", 85), ("registro", 100);
// a failure ends it after the last report made, undoing nothing. EmUso when the copy
// stayed in use (code 5 or 32 at the last of its tries); Outro with the system's text for
// any other failure.
ResultadoInstalacao<void> instalar_launcher(const std::filesystem::path& origem,
                                            const LocaisDoLauncher& locais,
                                            plataforma::Registro& registro,
                                            const Progresso& progresso);

}  // namespace lirno::instalacao
