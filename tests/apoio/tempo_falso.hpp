// Replaces the waiting seam and the monotonic clock for a test's life: every pause moves
// the clock on by its length at once, so a deadline of 45 s or 20 s costs the test
// nothing. A test that waits for a real process gives each pause a few real milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::teste {

class TempoFalso {
 public:
  explicit TempoFalso(std::chrono::milliseconds passo_real = std::chrono::milliseconds(0))
      : passo_real_(passo_real) {
    plataforma::definir_relogio_monotonico([this] { return ler_relogio(); });
    plataforma::definir_espera([this](std::chrono::milliseconds d) { pausar(d); });
  }
  ~TempoFalso() {
    plataforma::definir_espera({});
    plataforma::definir_relogio_monotonico({});
  }
  TempoFalso(const TempoFalso&) = delete;
  TempoFalso& operator=(const TempoFalso&) = delete;

  // Runs before each pause is counted (tests act at a chosen moment of a retry loop).
  void antes_de_cada_pausa(std::function<void(std::chrono::milliseconds)> f) {
    std::lock_guard t(mutex_);
    antes_ = std::move(f);
  }
  // A pause only counts (and moves the clock) when this holds for its length; otherwise it
  // really waits a millisecond. For loops that must not reach their deadline before a
  // real process has done its part.
  void contar_so_quando(std::function<bool(std::chrono::milliseconds)> f) {
    std::lock_guard t(mutex_);
    condicao_ = std::move(f);
  }
  // Runs at each reading of the clock, with the time read (tests act at a chosen instant).
  void ao_ler_relogio(std::function<void(std::chrono::nanoseconds)> f) {
    std::lock_guard t(mutex_);
    leitura_ = std::move(f);
  }
  // Each pause moves the clock on by `fator` times its length, as on a loaded machine that
  // oversleeps every pause; the pause is still recorded at its asked length.
  void esticar_pausas(int fator) { fator_ = fator; }
  std::vector<std::chrono::milliseconds> pausas() const {
    std::lock_guard t(mutex_);
    return pausas_;
  }
  std::chrono::milliseconds total() const {
    std::chrono::milliseconds s{0};
    for (auto p : pausas()) s += p;
    return s;
  }

 private:
  std::chrono::nanoseconds ler_relogio() {
    const std::chrono::nanoseconds agora(agora_ns_.load());
    std::function<void(std::chrono::nanoseconds)> leitura;
    {
      std::lock_guard t(mutex_);
      leitura = leitura_;
    }
    if (leitura) leitura(agora);
    return agora;
  }
  void pausar(std::chrono::milliseconds d) {
    std::function<void(std::chrono::milliseconds)> antes;
    std::function<bool(std::chrono::milliseconds)> condicao;
    {
      std::lock_guard t(mutex_);
      antes = antes_;
      condicao = condicao_;
    }
    if (condicao && !condicao(d)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    if (antes) antes(d);
    if (passo_real_.count() > 0) std::this_thread::sleep_for(passo_real_);
    {
      std::lock_guard t(mutex_);
      pausas_.push_back(d);
    }
    agora_ns_ += fator_ * std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  }

  const std::chrono::milliseconds passo_real_;
  std::atomic<std::int64_t> agora_ns_{3600LL * 1000000000LL};
  std::atomic<int> fator_{1};
  mutable std::mutex mutex_;
  std::function<void(std::chrono::milliseconds)> antes_;
  std::function<bool(std::chrono::milliseconds)> condicao_;
  std::function<void(std::chrono::nanoseconds)> leitura_;
  std::vector<std::chrono::milliseconds> pausas_;
};

}  // namespace lirno::teste
