// The hand-over confirmation of a freshly swapped-in launcher.
#include "src/programa/pos_atualizacao.hpp"

#include <string>

#include "nucleo/base/configuracao.hpp"

namespace lirno::programa {

bool confirmar_pos_atualizacao(servico::Fachada& fachada,
                               const linha_de_comando::PosAtualizacao& pos) {
  const auto r = fachada.confirmar_troca(pos.versao, pos.token, std::string(kVersao));
  return r.ok() && *r;
}

}  // namespace lirno::programa
