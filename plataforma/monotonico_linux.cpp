// The monotonic clock seam on Linux.
#include <time.h>

#include <mutex>

#include "plataforma/monotonico.hpp"

namespace lirno::plataforma {

namespace {
// Guards g_relogio, so that replacing the clock never races a reading of it.
std::mutex g_mutex;
// Empty means the system's monotonic clock is read.
std::function<std::chrono::nanoseconds()> g_relogio;
}  // namespace

std::chrono::nanoseconds agora_monotonico() {
  {
    std::lock_guard trava(g_mutex);
    if (g_relogio) return g_relogio();
  }
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds combined: tv_sec 3 with tv_nsec 5 gives 3000000005 ns.
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void definir_relogio_monotonico(std::function<std::chrono::nanoseconds()> relogio) {
  std::lock_guard trava(g_mutex);
  g_relogio = std::move(relogio);
}

}  // namespace lirno::plataforma
