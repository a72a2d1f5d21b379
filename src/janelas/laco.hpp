// The application's main loop and its end: one loop on the main thread, one queue into it,
// and one way out, which ends the process with `_exit` once the loop has stopped, so that
// no static destructor runs while other threads are still alive.
#pragma once

#include <atomic>
#include <functional>

#include "src/janelas/fila.hpp"

namespace lirno::janelas {

class Laco {
 public:
  // The process's loop, on the default main context.
  static Laco& do_processo();

  FilaPrincipal& fila() { return fila_; }
  // Runs the loop on the calling (main) thread until `encerrar`; answers the exit code.
  int executar();
  // Ends the loop with the exit code, from any thread. When the loop does not run (not
  // yet, or no more), the process ends at once with the code.
  void encerrar(int codigo);
  bool rodando() const { return rodando_.load(); }

 private:
  Laco();
  FilaPrincipal fila_;
  GMainLoop* laco_;
  std::atomic<bool> rodando_{false};
  std::atomic<int> codigo_{0};
};

// What every end of the application goes through: the tray's "Sair", the end of a mini
// flow started at launch, the commands. The command layer puts its own in front (the
// swap's exit barrier); by default it is `Laco::encerrar`.
using FuncaoDeSaida = std::function<void(int codigo)>;

// Ends the process now, without running static destructors or atexit handlers.
[[noreturn]] void terminar_processo(int codigo);

}  // namespace lirno::janelas
