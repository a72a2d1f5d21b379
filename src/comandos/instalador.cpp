// The installer and uninstaller page's commands: each checks the run mode first, the two
// long ones run their task on a worker and report its stages as "etapa" events, and the
// end of an install places the desktop shortcut, starts the installed launcher and exits.
#include "src/comandos/contrato_json.hpp"
#include "src/comandos/corpos.hpp"

namespace lirno::comandos::corpos {

namespace {

using programa::Modo;

// Each stage report becomes one "etapa" event, sent without waiting for any page.
Progresso progresso_por_eventos(const Ctx& c) {
  return [c](std::string_view etapa, std::uint8_t pct) {
    try {
      if (c->shell.emitir) c->shell.emitir("etapa", serializar_etapa(etapa, pct));
    } catch (...) {
      // A lost event costs the page its progress bar, nothing else.
    }
  };
}

// Runs a task on a worker and answers null or its error object.
template <class Tarefa>
void executar_tarefa(const Ctx& c, const Resposta& r, Tarefa tarefa) {
  auto trabalho = [c, r, tarefa = std::move(tarefa)]() {
    try {
      const ResultadoDe<void, ErroComando> resultado = tarefa(progresso_por_eventos(c));
      if (!resultado.ok()) return r.rejeitar(resultado.erro());
      r.resolver(std::string(kJsonNulo));
    } catch (...) {
      r.rejeitar(kErroSistema);
    }
  };
  if (!c->executor->iniciar(std::move(trabalho))) r.rejeitar(kErroSistema);
}

}  // namespace

void instalar_launcher(const Ctx& c, const Chamada&, const Resposta& r) {
  if (c->modo != Modo::Instalar) return r.rejeitar(kErroSistema);
  executar_tarefa(c, r, [c](const Progresso& p) -> ResultadoDe<void, ErroComando> {
    if (!c->instalacao.tarefa_instalar_launcher) return kErroSistema;
    return c->instalacao.tarefa_instalar_launcher(p);
  });
}

void desinstalar_launcher(const Ctx& c, const Chamada& ch, const Resposta& r) {
  if (c->modo != Modo::Desinstalar) return r.rejeitar(kErroSistema);
  executar_tarefa(c, r,
                  [c, remover = booleano(ch, "removerProgramas")](
                      const Progresso& p) -> ResultadoDe<void, ErroComando> {
                    if (!c->instalacao.tarefa_desinstalar_launcher) return kErroSistema;
                    return c->instalacao.tarefa_desinstalar_launcher(p, c->fachada, remover);
                  });
}

void concluir_instalacao(const Ctx& c, const Chamada& ch, const Resposta& r) {
  if (c->modo != Modo::Instalar) return r.rejeitar(kErroSistema);
  const bool atalho = booleano(ch, "atalho");
  const bool abrir = booleano(ch, "abrir");
  // A file write and a process start: short, but not for the window thread.
  auto trabalho = [c, r, atalho, abrir]() {
    try {
      const auto locais =
          c->sistema.localizar_launcher ? c->sistema.localizar_launcher() : std::nullopt;
      if (!locais) return r.rejeitar(kErroSistema);
      const std::filesystem::path exe = locais->pasta / std::string(kExecutavel);
      const PortaDaInstalacao& inst = c->instalacao;
      // A shortcut that cannot be written does not hold up the end of the install.
      if (atalho && inst.escrever_atalho && inst.atalho_area_de_trabalho)
        (void)inst.escrever_atalho(inst.atalho_area_de_trabalho(*locais), exe,
                                   locais->nome_produto);
      // When the installed launcher does not start, the installer stays open.
      if (abrir && !(c->sistema.iniciar_programa && c->sistema.iniciar_programa(exe)))
        return r.rejeitar(kErroSistema);
      c->saida.sair(0);
      r.resolver(std::string(kJsonNulo));
    } catch (...) {
      r.rejeitar(kErroSistema);
    }
  };
  if (!c->executor->iniciar(std::move(trabalho))) r.rejeitar(kErroSistema);
}

}  // namespace lirno::comandos::corpos
