// The one exit: the barrier first, then the loop's orderly end, else the immediate end.
#include "src/comandos/saida.hpp"

namespace lirno::comandos {

Saida::Saida(autoatualizacao::BarreiraDeSaida& barreira, std::function<bool(int)> pedir_saida,
             std::function<void(int)> encerrar_ja)
    : barreira_(barreira),
      pedir_saida_(std::move(pedir_saida)),
      encerrar_ja_(std::move(encerrar_ja)) {}

void Saida::sair(int codigo) const {
  // Past the time limit the exit goes ahead: a rename stuck that long has failed anyway,
  // and the next start-up's swap check puts things right.
  (void)barreira_.fechar();
  if (pedir_saida_ && pedir_saida_(codigo)) return;
  if (encerrar_ja_) encerrar_ja_(codigo);
}

}  // namespace lirno::comandos
