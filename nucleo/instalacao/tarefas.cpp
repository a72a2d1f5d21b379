// The installer page's tasks: one at a time, their stages sent as "etapa" events.
#include "nucleo/instalacao/tarefas.hpp"

#include <atomic>
#include <nlohmann/json.hpp>
#include <utility>

#include "nucleo/instalacao/instalar.hpp"
#include "plataforma/executavel.hpp"

namespace lirno::instalacao {

namespace {

// The flag that keeps tasks one at a time in the process: it is true from the moment a VezDaTarefa
// takes it until that guard is destroyed.
std::atomic<bool> g_tarefa_em_andamento{false};

// Holds the process-wide task flag for a task's life; `tomada` is false when another task
// had it already.
class VezDaTarefa {
 public:
  // exchange(true) sets the flag and returns its old value in one atomic step, so when two tasks
  // start together exactly one of them sees false and takes the turn.
  VezDaTarefa() : tomada_(!g_tarefa_em_andamento.exchange(true)) {}
  ~VezDaTarefa() {
    // Only the guard that took the flag clears it, so a refused task never releases the turn that
    // belongs to the running one.
    if (tomada_) g_tarefa_em_andamento.store(false);
  }
  VezDaTarefa(const VezDaTarefa&) = delete;
  VezDaTarefa& operator=(const VezDaTarefa&) = delete;
  bool tomada() const { return tomada_; }

 private:
  bool tomada_;
};

// A page error that carries only a code; its other field stays empty.
ErroComando erro_da_pagina(std::string_view codigo) { return ErroComando{codigo, {}}; }

// Success becomes an empty result, and a failure becomes whatever page code codigo_da_instalacao
// picks for it.
ResultadoDaTarefa resposta(const ResultadoInstalacao<void>& r) {
  if (r.ok()) return {};
  return erro_da_pagina(codigo_da_instalacao(r.erro()));
}

// The flows' progress callback: each report becomes one event; the flow never waits on
// the page, and a sender that fails loses only that event.
Progresso progresso_para(const EmitirEtapa& emitir) {
  // The callback holds a reference to `emitir`, so it is usable only while the caller's sender
  // lives; the flows below use it only within the task call.
  return [&emitir](std::string_view etapa, std::uint8_t pct) {
    // With an empty sender, every report does nothing.
    if (!emitir) return;
    try {
      emitir(Etapa{std::string(etapa), pct});
    } catch (...) {
    }
  };
}

ResultadoDaTarefa instalar(ContextoDaTarefa contexto, const EmitirEtapa& emitir) {
  // Without a located install or a known running executable there is nothing to install, so the
  // answer is "sistema" before anything is touched.
  if (!contexto.locais || contexto.executavel.empty()) return erro_da_pagina(kCodigoSistema);
  return resposta(instalar_launcher(contexto.executavel, *contexto.locais, contexto.registro,
                                    progresso_para(emitir)));
}

ResultadoDaTarefa desinstalar(ContextoDaTarefa contexto, const RemoverTodos& remover_todos,
                              const EmitirEtapa& emitir) {
  if (!contexto.locais) return erro_da_pagina(kCodigoSistema);
  // Left empty when no remover is given, which is how desinstalar_launcher is told to keep the
  // apps.
  RemocaoDeProgramas remover;
  if (remover_todos)
    remover = [&remover_todos] { return remover_todos_os_programas(remover_todos); };
  return resposta(
      desinstalar_launcher(*contexto.locais, remover, contexto.registro, progresso_para(emitir)));
}

}  // namespace

std::string json_da_etapa(const Etapa& etapa) {
  nlohmann::ordered_json j;
  j["etapa"] = etapa.etapa;
  j["pct"] = etapa.pct;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ResultadoInstalacao<void> remover_todos_os_programas(const RemoverTodos& remover_todos) {
  auto r = remover_todos();
  if (r.ok()) return {};
  if (r.erro().codigo == kCodigoEmUso) return ErroInstalacao::programas_abertos();
  return ErroInstalacao::outro(std::string(r.erro().codigo));
}

ContextoDaTarefa contexto_do_processo() {
  return {localizar_launcher(), plataforma::caminho_do_executavel(),
          plataforma::Registro::do_usuario()};
}

bool tarefa_em_andamento() { return g_tarefa_em_andamento.load(); }

ResultadoDaTarefa tarefa_instalar_launcher(const EmitirEtapa& emitir) {
  // The guard is declared first, so it lives until the task returns and clears the flag on every
  // path, including a thrown exception.
  VezDaTarefa vez;
  // A second task gets "sistema" at once, before the process context is even read.
  if (!vez.tomada()) return erro_da_pagina(kCodigoSistema);
  return instalar(contexto_do_processo(), emitir);
}

ResultadoDaTarefa tarefa_instalar_launcher(ContextoDaTarefa contexto, const EmitirEtapa& emitir) {
  VezDaTarefa vez;
  if (!vez.tomada()) return erro_da_pagina(kCodigoSistema);
  return instalar(std::move(contexto), emitir);
}

ResultadoDaTarefa tarefa_desinstalar_launcher(const RemoverTodos& remover_todos,
                                              const EmitirEtapa& emitir) {
  VezDaTarefa vez;
  if (!vez.tomada()) return erro_da_pagina(kCodigoSistema);
  return desinstalar(contexto_do_processo(), remover_todos, emitir);
}

ResultadoDaTarefa tarefa_desinstalar_launcher(ContextoDaTarefa contexto,
                                              const RemoverTodos& remover_todos,
                                              const EmitirEtapa& emitir) {
  VezDaTarefa vez;
  if (!vez.tomada()) return erro_da_pagina(kCodigoSistema);
  return desinstalar(std::move(contexto), remover_todos, emitir);
}

}  // namespace lirno::instalacao
