#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "plataforma/tempo_preciso.hpp"

namespace lirno::plataforma {

namespace {
// Times past the year 2262 (or before 1677) stop at the ends of the range instead of
// wrapping, so that a far-future file time still reads as the future.
std::int64_t em_ns(const timespec& ts) {
  constexpr std::int64_t kLimite = INT64_MAX / 1000000000 - 1;
  if (ts.tv_sec > kLimite) return INT64_MAX;
  if (ts.tv_sec < -kLimite) return INT64_MIN;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

std::int64_t agora_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return em_ns(ts);
}

ResultadoSo<std::int64_t> ultima_escrita_ns(const std::filesystem::path& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return erro_de_errno(errno);
  return em_ns(st.st_mtim);
}

}  // namespace lirno::plataforma
