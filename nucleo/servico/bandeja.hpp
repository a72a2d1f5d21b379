// The tray's update check: a refreshed view, the first announcement of a new launcher
// version, and the update of all apps when the user asked for automatic updates.
#pragma once

#include <filesystem>
#include <functional>

#include "nucleo/servico/fachada.hpp"

namespace lirno::servico {

// The operations the check runs; each takes the operation mutex itself.
struct PortasBandeja {
  std::function<ResultadoComando<Visao>()> visao_atualizada;
  std::function<ResultadoComando<Visao>()> atualizar_todos;
};

// A failed view or a failed write of the announcement ends the check with its error. A
// failed update of all apps does not: the announcement is already stored, so dropping the
// check's answer would lose it for good; the update records its own failure.
ResultadoComando<VerificacaoBandeja> verificar_para_bandeja(
    const std::filesystem::path& pasta_estado, const PortasBandeja& portas);

}  // namespace lirno::servico
