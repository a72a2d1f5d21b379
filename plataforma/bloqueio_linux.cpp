// Advisory file locks on Linux (flock).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/bloqueio.hpp"

namespace lirno::plataforma {

BloqueioDeArquivo::~BloqueioDeArquivo() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the lock
}

ResultadoSo<BloqueioDeArquivo> bloquear_arquivo(const std::filesystem::path& caminho) {
  int fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return erro_de_errno(errno);
  // flock locks belong to the open file description, so two opens in one process
  // exclude each other as two processes do.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    return erro_de_errno(e);
  }
  return BloqueioDeArquivo(fd);
}

}  // namespace lirno::plataforma
