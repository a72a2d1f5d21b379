// Injected failures for the platform seams: tests run as root, where permissions
// cannot make an operation fail, so a seam can be told to fail with a Windows code.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// Called before every operation of every seam, injected failure or not: a test can stop
// a process at the N-th step of whatever it does, to see what a kill there leaves behind.
// Process-wide; none by default.
inline std::atomic<void (*)()> observador_de_operacoes{nullptr};

template <class Op>
class InjecaoDeFalhas {
 public:
  // The next `vezes` operations `op` on a path containing `trecho` fail with `codigo`.
  void injetar(Op op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
    std::lock_guard trava(mutex_);
    injecoes_.push_back({op, codigo, vezes, std::move(trecho)});
  }
  void limpar() {
    std::lock_guard trava(mutex_);
    injecoes_.clear();
    consumidas_ = 0;
  }
  // Whether any failure is waiting: callers that would build a path only to ask can skip it.
  bool armada() const {
    std::lock_guard trava(mutex_);
    return !injecoes_.empty();
  }
  unsigned consumidas() const {
    std::lock_guard trava(mutex_);
    return consumidas_;
  }
  // The failure due now for this operation on this path, if any (and counts it).
  std::optional<ErroSo> consumir(Op op, const std::filesystem::path& caminho) {
    if (auto observar = observador_de_operacoes.load(std::memory_order_relaxed)) observar();
    std::lock_guard trava(mutex_);
    if (injecoes_.empty()) return std::nullopt;
    const std::string texto = caminho.string();
    for (Injecao& i : injecoes_) {
      if (i.op != op || i.vezes == 0) continue;
      if (!i.trecho.empty() && texto.find(i.trecho) == std::string::npos) continue;
      --i.vezes;
      ++consumidas_;
      return erro_de_codigo_windows(i.codigo);
    }
    return std::nullopt;
  }

 private:
  struct Injecao {
    Op op;
    std::uint32_t codigo;
    unsigned vezes;
    std::string trecho;
  };
  mutable std::mutex mutex_;
  std::vector<Injecao> injecoes_;
  unsigned consumidas_ = 0;
};

}  // namespace lirno::plataforma
