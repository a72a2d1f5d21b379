// Advisory whole-file locks between processes. The system drops such a lock when its
// process ends, however it ends, so it can never be left behind.
#pragma once

#include <filesystem>
#include <utility>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// An exclusive advisory lock on a file, held until the object is dropped.
class BloqueioDeArquivo {
 public:
  BloqueioDeArquivo(BloqueioDeArquivo&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  BloqueioDeArquivo& operator=(BloqueioDeArquivo&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  BloqueioDeArquivo(const BloqueioDeArquivo&) = delete;
  BloqueioDeArquivo& operator=(const BloqueioDeArquivo&) = delete;
  ~BloqueioDeArquivo();

 private:
  friend ResultadoSo<BloqueioDeArquivo> bloquear_arquivo(const std::filesystem::path&);
  explicit BloqueioDeArquivo(int fd) : fd_(fd) {}
  int fd_;
};

// Opens (creating it when missing, never truncating) and locks the file, waiting while
// another process or another open of it in this process holds the lock.
ResultadoSo<BloqueioDeArquivo> bloquear_arquivo(const std::filesystem::path& caminho);

}  // namespace lirno::plataforma
