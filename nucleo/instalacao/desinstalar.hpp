// The launcher's own uninstall for the current user, in four stages: its shortcuts, the
// apps when asked, its install folder, its registry entries and autostart value.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "plataforma/registro.hpp"

namespace lirno::instalacao {

// The removal of the install folder is tried this many times, this far apart.
inline constexpr unsigned kTentativasDeRemocao = 12;
inline constexpr std::chrono::milliseconds kPausaDaRemocao{250};
inline constexpr std::string_view kTextoNaoRemoveu = "não deu para remover ";

// The removal of every installed app; its failure is handed back unchanged.
using RemocaoDeProgramas = std::function<ResultadoInstalacao<void>()>;

// Uninstalls the launcher, run from outside its install folder. Reports ("atalhos", 10),
// ("atalhos", 30), with `remover` ("programas", 35) and ("programas", 60), then
// ("arquivos", 65), ("arquivos", 85), ("registro", 90), ("registro", 100). A refused app
// removal is returned at once, before the install folder is touched; a folder still in
// use after every try gives EmUso (code 5 or 32) or Outro("não deu para remover <pasta>").
// Shortcut, registry and autostart removal failures are never reported. The service's
// data folder is not touched.
ResultadoInstalacao<void> desinstalar_launcher(const LocaisDoLauncher& locais,
                                               const RemocaoDeProgramas& remover,
                                               plataforma::Registro& registro,
                                               const Progresso& progresso);

}  // namespace lirno::instalacao
