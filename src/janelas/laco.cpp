// The main loop: a plain GLib loop on the default context, which GTK and WebKit dispatch on.
#include "src/janelas/laco.hpp"

#include <unistd.h>

#include <cstdio>

namespace lirno::janelas {

Laco& Laco::do_processo() {
  // Never destroyed: the process ends with _exit.
  static Laco* laco = new Laco();
  return *laco;
}

Laco::Laco() : laco_(g_main_loop_new(nullptr, FALSE)) {}

int Laco::executar() {
  rodando_.store(true);
  g_main_loop_run(laco_);
  rodando_.store(false);
  fila_.fechar();
  return codigo_.load();
}

void Laco::encerrar(int codigo) {
  codigo_.store(codigo);
  const bool postado = rodando_.load() && fila_.postar([this] { g_main_loop_quit(laco_); });
  if (!postado) terminar_processo(codigo);
}

void terminar_processo(int codigo) {
  ::fflush(nullptr);
  ::_exit(codigo);
}

}  // namespace lirno::janelas
