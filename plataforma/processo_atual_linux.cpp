// The process id and the existence test on Linux.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/processo_atual.hpp"

namespace lirno::plataforma {

std::uint32_t id_deste_processo() { return static_cast<std::uint32_t>(::getpid()); }

bool processo_existe(std::uint32_t pid) {
  // 0 and ids beyond pid_t would address a process group or fail: never a live process.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

}  // namespace lirno::plataforma
