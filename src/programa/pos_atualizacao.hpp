// The new launcher's side of a swap hand-over: it confirms to the service that it runs,
// which lets the old process end; a launcher whose swap is not confirmed gives way.
#pragma once

#include "nucleo/servico/fachada.hpp"
#include "src/linha_de_comando/argumentos.hpp"

namespace lirno::programa {

// True when the service accepted the pair and recorded this launcher's own running
// version (never the announced one) as ready; false when it refused or failed, and the
// process must then end with exit code 0.
bool confirmar_pos_atualizacao(servico::Fachada& fachada,
                               const linha_de_comando::PosAtualizacao& pos);

}  // namespace lirno::programa
