// The process's one exit. Every way out goes through it: the commands "sair_do_launcher"
// and "fechar_janela", the end of the mini flow, the tray's "Sair", the installer's end and
// the end after a confirmed launcher swap. It waits, bounded, while the swap holds the exit
// barrier around its renames, so that no exit lands between them.
#pragma once

#include <functional>

#include "nucleo/autoatualizacao/barreira.hpp"

namespace lirno::comandos {

class Saida {
 public:
  // `pedir_saida` asks the event loop to end with the code (false when the request could
  // not be delivered); `encerrar_ja` ends the process at once.
  Saida(autoatualizacao::BarreiraDeSaida& barreira, std::function<bool(int)> pedir_saida,
        std::function<void(int)> encerrar_ja);

  // Waits for the barrier (at most its time limit), closes it for good, then asks the loop
  // to end; ends the process at once when the loop cannot be asked. May run on any thread.
  void sair(int codigo) const;

 private:
  autoatualizacao::BarreiraDeSaida& barreira_;
  std::function<bool(int)> pedir_saida_;
  std::function<void(int)> encerrar_ja_;
};

}  // namespace lirno::comandos
