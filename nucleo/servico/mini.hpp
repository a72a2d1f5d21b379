// The mini window's flow: wait until an app is closed, update it when the catalog has a newer
// version, and start it, telling the caller each stage.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/operacao/contexto.hpp"
#include "nucleo/servico/fachada.hpp"

namespace lirno::servico {

// The pause between two in-use tests of the app folder.
inline constexpr std::chrono::milliseconds kPassoEsperaMini{300};
// The longest wait for the app to be closed: the window's own 120 s fit, and no wait the
// caller passes can push the deadline past the clock's range.
inline constexpr std::chrono::milliseconds kEsperaMaximaMini{std::chrono::minutes(10)};

// What the flow runs. `verificar` holds the operation mutex only while it refreshes the
// catalog and decides whether an update is due; its error means the state could not be
// loaded. `atualizar` and `abrir` are the facade's own operations, each taking the mutex and
// recording its failures. None of them is called while another holds the mutex.
struct PortasMini {
  std::function<ResultadoComando<bool>()> verificar;
  std::function<bool()> pasta_em_uso;
  std::function<ResultadoComando<Visao>()> atualizar;
  std::function<ResultadoComando<Visao>()> abrir;
  std::function<std::optional<std::string>()> ultima_falha;
};

// Whether the context's catalog offers `id` a newer version than the one installed: a usable
// catalog names the app, it is installed, not adopted, and both versions are valid.
bool atualizacao_devida(const operacao::ContextoOperacao& ctx, std::string_view id);

// The flow for `id`. An id that breaks the app-id rule ends it at once as a failure, before
// any stage or file access: it is joined to the apps folder. `espera` is held within
// [0, kEsperaMaximaMini]. Stages are reported on this thread, outside the operation mutex.
FimMini atualizar_e_abrir(std::string_view id, std::chrono::milliseconds espera,
                          const std::function<void(EstagioMini)>& ao_estagio,
                          const PortasMini& portas);

}  // namespace lirno::servico
