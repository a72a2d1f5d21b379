// Replaces the waiting seam for a test's life: pauses return at once and are only added
// up, so a retry loop's waiting limit costs the test nothing.
#pragma once

#include <atomic>
#include <chrono>

#include "plataforma/relogio.hpp"

namespace lirno::teste {

class EsperaFalsa {
 public:
  EsperaFalsa() {
    plataforma::definir_espera([this](std::chrono::milliseconds d) {
      total_ms_ += static_cast<std::uint64_t>(d.count());
      ++pausas_;
    });
  }
  ~EsperaFalsa() { plataforma::definir_espera({}); }
  EsperaFalsa(const EsperaFalsa&) = delete;
  EsperaFalsa& operator=(const EsperaFalsa&) = delete;

  std::chrono::milliseconds total() const { return std::chrono::milliseconds(total_ms_.load()); }
  unsigned pausas() const { return pausas_.load(); }

 private:
  std::atomic<std::uint64_t> total_ms_{0};
  std::atomic<unsigned> pausas_{0};
};

}  // namespace lirno::teste
