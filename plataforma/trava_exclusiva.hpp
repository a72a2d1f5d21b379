// An exclusive advisory lock that is only ever tried, never waited for: it tells whether
// another live process holds it. The system drops it when its process ends, however it
// ends, so it never outlives its holder.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

class TravaExclusiva {
 public:
  TravaExclusiva(TravaExclusiva&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  TravaExclusiva& operator=(TravaExclusiva&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  TravaExclusiva(const TravaExclusiva&) = delete;
  TravaExclusiva& operator=(const TravaExclusiva&) = delete;
  ~TravaExclusiva();

 private:
  friend ResultadoSo<std::optional<TravaExclusiva>> tentar_travar(const std::filesystem::path&);
  explicit TravaExclusiva(int fd) : fd_(fd) {}
  int fd_;
};

// Opens the file (creating it when missing, never following a link) and locks it when
// nobody else holds it: nothing when another process, or another open in this process,
// holds the lock. The file is never removed.
ResultadoSo<std::optional<TravaExclusiva>> tentar_travar(const std::filesystem::path& caminho);

}  // namespace lirno::plataforma
