// The exit barrier: a count of holders and a closed mark under one mutex; the exit polls
// through the waiting seam, so that tests pass its time limit without waiting.
#include "nucleo/autoatualizacao/barreira.hpp"

#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::autoatualizacao {

namespace pf = plataforma;

BarreiraDeSaida::Guarda::~Guarda() {
  if (!barreira_) return;
  std::lock_guard t(barreira_->mutex_);
  --barreira_->detentores_;
}

std::optional<BarreiraDeSaida::Guarda> BarreiraDeSaida::segurar() {
  std::lock_guard t(mutex_);
  if (fechada_) return std::nullopt;
  ++detentores_;
  return Guarda(this);
}

bool BarreiraDeSaida::fechar(std::chrono::milliseconds limite) {
  const auto prazo = pf::agora_monotonico() + limite;
  for (;;) {
    {
      std::lock_guard t(mutex_);
      // Closed in the same step that finds it free: a swap cannot slip in between.
      if (detentores_ == 0 || pf::agora_monotonico() >= prazo) {
        fechada_ = true;
        return detentores_ == 0;
      }
    }
    pf::esperar(kPassoDaBarreira);
  }
}

bool BarreiraDeSaida::segura() const {
  std::lock_guard t(mutex_);
  return detentores_ > 0;
}

bool BarreiraDeSaida::fechada() const {
  std::lock_guard t(mutex_);
  return fechada_;
}

BarreiraDeSaida& barreira_de_saida() {
  static BarreiraDeSaida barreira;
  return barreira;
}

}  // namespace lirno::autoatualizacao
