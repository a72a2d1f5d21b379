// The launcher's own update: "atualizar_launcher" runs the swap on a worker and answers
// whether the new launcher took over; "preparar_launcher" only stages the new one.
#include "nucleo/autoatualizacao/tarefa.hpp"
#include "src/comandos/contrato_json.hpp"
#include "src/comandos/corpos.hpp"

namespace lirno::comandos::corpos {

void atualizar_launcher(const Ctx& c, const Chamada&, const Resposta& r) {
  // The new launcher starts in the tray when the catalog window is out of sight; a window
  // whose visibility cannot be told counts as shown.
  const Visibilidade v =
      c->shell.visibilidade_principal ? c->shell.visibilidade_principal() : Visibilidade::Ausente;
  const bool bandeja = v == Visibilidade::Ausente || v == Visibilidade::Oculta;

  autoatualizacao::PortaDaTroca porta;
  porta.argumentos = c->sistema.argumentos;
  porta.executavel = c->sistema.executavel;
  porta.pid = c->sistema.pid;
  porta.preparar_troca = [f = c->fachada] { return f->preparar_troca(); };
  porta.registrar_falha = [f = c->fachada](const Erro& e) { f->registrar_falha_do_launcher(e); };
  // A confirmed swap ends this process through the one exit, like every other way out.
  porta.encerrar_aplicacao = [c] { c->saida.sair(0); };
  porta.barreira = &c->barreira;

  auto trabalho = [porta = std::move(porta), bandeja, r]() {
    try {
      const auto resultado = autoatualizacao::tarefa_troca_launcher(porta, bandeja);
      if (!resultado.ok()) return r.rejeitar(resultado.erro());
      r.resolver(json_booleano(*resultado));
    } catch (...) {
      r.rejeitar(kErroSistema);
    }
  };
  if (!c->executor->iniciar(std::move(trabalho))) r.rejeitar(kErroSistema);
}

void preparar_launcher(const Ctx& c, const Chamada&, const Resposta& r) {
  executar_bloqueante(
      c, r, [](servico::Fachada& f) { return f.preparar_launcher(); },
      [](const auto& res) { return json_texto(*res); });
}

}  // namespace lirno::comandos::corpos
