// The program's entry, shared by the launcher and by its test build, which differ only in
// the build-time texts they are given.
#pragma once

#include <functional>

#include "nucleo/base/configuracao.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::programa {

// Completes the environment, reads the executable's path once, assembles the real ports
// and runs the start-up, handing its end to `executar_aplicacao` (the desktop shell);
// answers the exit code.
int principal(int argc, char** argv, const TextosDeConstrucao& textos,
              std::function<int(Aplicacao)> executar_aplicacao);

}  // namespace lirno::programa
