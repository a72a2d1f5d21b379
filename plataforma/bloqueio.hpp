// Advisory whole-file locks between processes. The system drops such a lock when its
// process ends, however it ends, so it can never be left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class ModoBloqueio : std::uint8_t {
  Exclusivo,     // excludes every other lock on the file
  Compartilhado  // excludes only an exclusive one (readers)
};

// An advisory lock on a file, held until the object is dropped.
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
  friend struct FabricaDeBloqueio;
  explicit BloqueioDeArquivo(int fd) : fd_(fd) {}
  int fd_;
};

// Opens (creating it when missing, never truncating) and locks the file exclusively,
// waiting without limit while another process or another open of it in this process
// holds the lock. Prefer the bounded forms below wherever the holder could be stopped.
ResultadoSo<BloqueioDeArquivo> bloquear_arquivo(const std::filesystem::path& caminho);

// One attempt that never waits (the file is opened as bloquear_arquivo does): a lock
// held elsewhere that excludes this one fails at once with codigo::kTrechoBloqueado.
ResultadoSo<BloqueioDeArquivo> tentar_bloquear_arquivo(const std::filesystem::path& caminho,
                                                       ModoBloqueio modo = ModoBloqueio::Exclusivo);

// Attempts, pausing `passo` through the waiting seam between two attempts, until the
// pauses add up to `limite`; then fails with codigo::kTrechoBloqueado. Any other
// failure ends it at once.
ResultadoSo<BloqueioDeArquivo> bloquear_arquivo_ate(const std::filesystem::path& caminho,
                                                    ModoBloqueio modo,
                                                    std::chrono::milliseconds limite,
                                                    std::chrono::milliseconds passo);

// The holder of a lock file (one whose existence is the lock) keeps an exclusive lock
// on it for as long as it holds it, and marks the file as kept so. Another process can
// then tell a holder that has ended from one that still runs, while a file without the
// mark (written by a program that does not keep such a lock, or on a file system that
// cannot carry the mark) stays undecided.
enum class DonoDoArquivo : std::uint8_t {
  Vivo,         // marked, and its lock is held
  Encerrado,    // marked, and nobody holds its lock: its holder has ended
  Desconhecido  // not marked, gone, not a regular file, or the lock cannot be tested
};

// Locks the existing regular file `caminho` (just created by the caller), without
// waiting and without following a link, then marks it. Fails when the file cannot be
// locked; a file system that cannot carry the mark still gives the lock.
ResultadoSo<BloqueioDeArquivo> assumir_arquivo(const std::filesystem::path& caminho);

// Whether the holder that marked `caminho` still holds its lock. Never waits.
DonoDoArquivo dono_do_arquivo(const std::filesystem::path& caminho);

}  // namespace lirno::plataforma
