// The mini window's state, shared by the update-and-open flow (which writes it) and the
// commands "mini_estado" and "mini_fechar" (which read it and end the flow): one flow at a
// time, the state behind one mutex held only for a copy or a small write.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "src/comandos/contrato_json.hpp"

namespace lirno::comandos {

class EstadoDoMini {
 public:
  // A new flow: false, changing nothing, while a flow runs or waits for "Fechar". On
  // success the state is the id as its name, stage 0 and no outcome.
  bool aceitar(const std::string& id, bool sair_ao_fim);
  void definir_nome(std::string nome);
  // Any byte is kept; one that is no stage is written as null.
  void marcar_estagio(std::uint8_t estagio);
  void definir_fim(servico::FimMini fim);

  EstadoMini copia() const;
  bool ocupado() const { return ocupado_.load(); }
  // Ends the running flow: nothing when none runs, else whether the process ends with it.
  std::optional<bool> encerrar();
  // The same, only once the flow has stored its outcome: before that the update may still
  // run, and ending the flow would free it for a second one or end the process mid-update.
  std::optional<bool> encerrar_com_fim();

 private:
  mutable std::mutex mutex_;
  EstadoMini estado_;
  std::atomic<bool> ocupado_{false};
  std::atomic<bool> sair_ao_fim_{false};
};

}  // namespace lirno::comandos
