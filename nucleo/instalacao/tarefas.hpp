// The installer page's two tasks, as the command layer runs them on a worker of its pool
// for blocking work: the launcher's own install and uninstall, their stage reports turned
// into the payload of the event "etapa", and their failures turned into the page's codes.
// The command layer supplies how an event is sent and how the service removes the apps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/instalacao/desinstalar.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "plataforma/registro.hpp"

namespace lirno::instalacao {

inline constexpr std::string_view kEventoEtapa = "etapa";

// The payload of the event "etapa": one stage report, exactly as the flow made it.
struct Etapa {
  std::string etapa;
  std::uint8_t pct = 0;
  bool operator==(const Etapa&) const = default;
};
// The payload as compact JSON, keys in this order: {"etapa":"copiando","pct":55}.
std::string json_da_etapa(const Etapa& etapa);

// Sends one "etapa" event to every window and listener; the flow goes on at once. A
// failure to send is the sender's to drop.
using EmitirEtapa = std::function<void(const Etapa&)>;

// The service's removal of every installed app (Fachada::remover_todos, its view dropped).
using RemoverTodos = std::function<ResultadoDe<void, ErroComando>()>;

// The uninstall's app-removal step over the service: a refusal with "em-uso" (an app is
// open) is ProgramasAbertos, any other code Outro with that code as its text.
ResultadoInstalacao<void> remover_todos_os_programas(const RemoverTodos& remover_todos);

// What a task takes from the process: where the launcher goes (nothing when it cannot be
// located), the running executable (empty when unknown) and the registry.
struct ContextoDaTarefa {
  std::optional<LocaisDoLauncher> locais;
  std::filesystem::path executavel;
  plataforma::Registro registro;
};
// localizar_launcher, the executable read at start, and the user's registry.
ContextoDaTarefa contexto_do_processo();

using ResultadoDaTarefa = ResultadoDe<void, ErroComando>;

// The install task: "sistema" when the launcher cannot be located or the running
// executable is unknown, else the install's own outcome as a page code.
ResultadoDaTarefa tarefa_instalar_launcher(const EmitirEtapa& emitir);
ResultadoDaTarefa tarefa_instalar_launcher(ContextoDaTarefa contexto, const EmitirEtapa& emitir);

// The uninstall task; `remover_todos` empty keeps the apps (removerProgramas false).
ResultadoDaTarefa tarefa_desinstalar_launcher(const RemoverTodos& remover_todos,
                                              const EmitirEtapa& emitir);
ResultadoDaTarefa tarefa_desinstalar_launcher(ContextoDaTarefa contexto,
                                              const RemoverTodos& remover_todos,
                                              const EmitirEtapa& emitir);

// Only one task runs at a time in a process (the install's temporary copy has one name):
// a task started while another runs answers "sistema" at once, touching nothing.
bool tarefa_em_andamento();

}  // namespace lirno::instalacao
