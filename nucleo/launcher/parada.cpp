// Stopping launcher processes, over the platform's process stopping.
#include "nucleo/launcher/parada.hpp"

#include "plataforma/parada.hpp"

namespace lirno::launcher {

// The full executable path goes to the platform, not the folder alone, so only launchers started
// from that exact path are stopped.
void parar_launcher_na_pasta(const std::filesystem::path& pasta) {
  plataforma::parar_executavel(pasta / kExecutavel);
}

void parar_outras_instancias(const LocaisDoLauncher& locais, std::uint32_t pid) {
  // The pid is cast to the platform's pid_t and passed as the one process that is spared.
  plataforma::parar_na_pasta(locais.pasta, kExecutavel, static_cast<pid_t>(pid));
}

void parar_instancias_anteriores(const LocaisDoLauncher& locais, std::uint32_t pid) {
  plataforma::parar_na_pasta_anteriores_a(locais.pasta, kExecutavel, static_cast<pid_t>(pid));
}

}  // namespace lirno::launcher
