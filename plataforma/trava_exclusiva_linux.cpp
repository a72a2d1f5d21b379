// The tried exclusive lock on Linux (flock, whose locks belong to the open file
// description, so two opens in one process exclude each other as two processes do).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/trava_exclusiva.hpp"

namespace lirno::plataforma {

TravaExclusiva::~TravaExclusiva() {
  if (fd_ >= 0) ::close(fd_);
}

ResultadoSo<std::optional<TravaExclusiva>> tentar_travar(const std::filesystem::path& caminho) {
  int fd;
  do {
    fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return erro_de_errno(errno);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return std::optional<TravaExclusiva>();
    return erro_de_errno(e);
  }
  return std::optional<TravaExclusiva>(TravaExclusiva(fd));
}

}  // namespace lirno::plataforma
