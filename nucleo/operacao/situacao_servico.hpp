// What the service keeps between operations and an operation reads or records: when the
// catalog was last checked, the error of the last refresh, and the last failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "nucleo/operacao/falhas.hpp"

namespace lirno::operacao {

class SituacaoDoServico {
 public:
  // The time of the last successful refresh of this process, 0 before one.
  std::uint64_t verificada_em() const { return verificada_em_.load(); }
  // The code of the last refresh when it failed.
  std::optional<std::string_view> erro_lista() const {
    std::lock_guard trava(mutex_);
    return erro_lista_;
  }
  void registrar_verificacao(std::uint64_t quando) {
    verificada_em_.store(quando);
    std::lock_guard trava(mutex_);
    erro_lista_.reset();
  }
  // `codigo` must be a static user code: only the view is kept.
  void registrar_erro_lista(std::string_view codigo) {
    std::lock_guard trava(mutex_);
    erro_lista_ = codigo;
  }
  UltimaFalha& ultima_falha() { return ultima_falha_; }
  const UltimaFalha& ultima_falha() const { return ultima_falha_; }

 private:
  std::atomic<std::uint64_t> verificada_em_{0};
  mutable std::mutex mutex_;
  std::optional<std::string_view> erro_lista_;
  UltimaFalha ultima_falha_;
};

}  // namespace lirno::operacao
