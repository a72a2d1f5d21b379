// The mini state: two atomic flags for the flow's life and one mutex for what the page reads.
#include "src/comandos/mini.hpp"

namespace lirno::comandos {

// Accepting and ending take the mutex too, so that an end that looks at the outcome never
// sees the previous flow's outcome with the new flow already accepted.
bool EstadoDoMini::aceitar(const std::string& id, bool sair_ao_fim) {
  std::lock_guard t(mutex_);
  if (ocupado_.exchange(true)) return false;
  sair_ao_fim_.store(sair_ao_fim);
  estado_ = EstadoMini{id, 0, std::nullopt};
  return true;
}

void EstadoDoMini::definir_nome(std::string nome) {
  std::lock_guard t(mutex_);
  estado_.nome = std::move(nome);
}

void EstadoDoMini::marcar_estagio(std::uint8_t estagio) {
  std::lock_guard t(mutex_);
  estado_.estagio = estagio;
}

void EstadoDoMini::definir_fim(servico::FimMini fim) {
  std::lock_guard t(mutex_);
  estado_.fim = std::move(fim);
}

EstadoMini EstadoDoMini::copia() const {
  std::lock_guard t(mutex_);
  return estado_;
}

std::optional<bool> EstadoDoMini::encerrar() {
  std::lock_guard t(mutex_);
  // Only the call that ends a running flow closes its window and may end the process:
  // the flow's own close after "atualizado" and the page's "Fechar" can meet.
  if (!ocupado_.exchange(false)) return std::nullopt;
  return sair_ao_fim_.load();
}

std::optional<bool> EstadoDoMini::encerrar_com_fim() {
  std::lock_guard t(mutex_);
  if (!estado_.fim || !ocupado_.exchange(false)) return std::nullopt;
  return sair_ao_fim_.load();
}

}  // namespace lirno::comandos
