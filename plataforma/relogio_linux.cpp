// The clock and waiting seams on Linux.
#include <time.h>

#include <mutex>
#include <thread>

#include "plataforma/relogio.hpp"

namespace lirno::plataforma {

namespace {
// Guards both replaceable functions, so a test can swap them while other threads read the clock or
// wait.
std::mutex g_mutex;
std::function<std::int64_t()> g_relogio;
std::function<void(std::chrono::milliseconds)> g_espera;
}  // namespace

std::int64_t segundos_unix_do_sistema() {
  {
    std::lock_guard trava(g_mutex);
    if (g_relogio) return g_relogio();
  }
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec);  // tv_sec already rounds down
}

std::int64_t nanossegundos(const timespec& ts) {
  // INT64_MAX / 10^9 is 9223372036 seconds. One second less leaves room for tv_nsec (below 10^9),
  // so the sum on the last line cannot overflow.
  constexpr std::int64_t kLimite = INT64_MAX / 1000000000 - 1;
  if (ts.tv_sec > kLimite) return INT64_MAX;
  if (ts.tv_sec < -kLimite) return INT64_MIN;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t agora_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return nanossegundos(ts);
}

void definir_relogio_do_sistema(std::function<std::int64_t()> relogio) {
  std::lock_guard trava(g_mutex);
  g_relogio = std::move(relogio);
}

void esperar(std::chrono::milliseconds duracao) {
  std::function<void(std::chrono::milliseconds)> espera;
  {
    std::lock_guard trava(g_mutex);
    // The function is copied under the lock and called outside it, so a test pause never blocks
    // definir_espera or the clock.
    espera = g_espera;
  }
  if (espera) {
    espera(duracao);
    return;
  }
  std::this_thread::sleep_for(duracao);
}

void definir_espera(std::function<void(std::chrono::milliseconds)> espera) {
  std::lock_guard trava(g_mutex);
  g_espera = std::move(espera);
}

}  // namespace lirno::plataforma
