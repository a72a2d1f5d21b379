// The command layer joined to the shell: its context built from the start-up's hand-over
// with the shell's ports, its dispatcher behind the web bridge, and its one exit.
#pragma once

#include "src/aplicativo/shell.hpp"

namespace lirno::aplicativo {

// The real `FabricaDeComandos`.
CamadaDeComandos camada_de_comandos(const programa::Aplicacao& app, const PortasDoShell& portas);

// The command layer's port to the shell, over what the shell offers.
comandos::PortaDoShell porta_do_shell(const PortasDoShell& portas);

}  // namespace lirno::aplicativo
