// The launcher's own install and uninstall as the start-up sees them: how a flow ended,
// its progress callback, and its optional removal of the apps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "nucleo/base/configuracao.hpp"

namespace lirno::programa {

enum class FimDoFluxo : std::uint8_t {
  Concluido,
  EmUso,             // the launcher's files stayed in use
  ProgramasAbertos,  // the removal of the apps was refused: one is in use
  Outro,             // any other failure
};

// (stage, percent); the silent flows pass one that does nothing.
using Progresso = std::function<void(std::string_view etapa, std::uint8_t pct)>;
// The uninstall's removal of every app; empty when the apps stay.
using RemocaoDeProgramas = std::function<FimDoFluxo()>;

using InstalarLauncher = std::function<FimDoFluxo(
    const std::filesystem::path& origem, const LocaisDoLauncher& locais, const Progresso&)>;
using DesinstalarLauncher = std::function<FimDoFluxo(
    const LocaisDoLauncher& locais, const RemocaoDeProgramas& remover, const Progresso&)>;

}  // namespace lirno::programa
