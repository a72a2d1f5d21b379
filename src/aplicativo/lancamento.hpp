// The launcher's application step as the entry point hands it over: the desktop shell with
// the command layer of this build.
#pragma once

#include "src/programa/aplicacao.hpp"

namespace lirno::aplicativo {

int executar_launcher(programa::Aplicacao app);

}  // namespace lirno::aplicativo
