#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "plataforma/tempo_preciso.hpp"

namespace lirno::plataforma {

std::int64_t agora_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

ResultadoSo<std::int64_t> ultima_escrita_ns(const std::filesystem::path& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return erro_de_errno(errno);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace lirno::plataforma
