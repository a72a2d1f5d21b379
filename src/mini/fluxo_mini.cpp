// The mini flow. A flow whose window could not be made is ended as soon as its outcome is
// in, since no page is there to press "Fechar": otherwise it would stay marked as running
// for the life of the process and drop every later request.
#include "src/mini/fluxo_mini.hpp"

namespace lirno::mini {

void FluxoMini::iniciar(std::shared_ptr<servico::Fachada> fachada, std::string id,
                        bool sair_ao_fim) {
  if (!estado_.aceitar(id, sair_ao_fim)) return;
  {
    std::lock_guard trava(mutex_);
    sem_janela_ = false;
    esperando_fechar_ = false;
  }
  if (!portas_.janela_existe())
    portas_.pedir_janela([this](bool criada) { janela_pronta(criada); });
  portas_.iniciar_thread(
      [this, fachada = std::move(fachada), id = std::move(id)] { executar(fachada, id); });
}

void FluxoMini::janela_pronta(bool criada) {
  if (criada) return;
  bool terminado;
  {
    std::lock_guard trava(mutex_);
    sem_janela_ = true;
    terminado = esperando_fechar_;
  }
  if (terminado) portas_.fechar();
}

void FluxoMini::executar(const std::shared_ptr<servico::Fachada>& fachada, const std::string& id) {
  if (auto v = fachada->visao(false)) {
    for (const auto& l : v->linhas) {
      if (l.id != id) continue;
      estado_.definir_nome(l.nome);
      break;
    }
  }
  servico::FimMini fim = fachada->atualizar_e_abrir(
      id, kEsperaAppFechar,
      [this](servico::EstagioMini e) { estado_.marcar_estagio(static_cast<std::uint8_t>(e)); });
  const bool atualizado = std::holds_alternative<servico::FimMini::Atualizado>(fim.resultado);
  estado_.definir_fim(std::move(fim));
  if (atualizado) {
    portas_.dormir(kPausaAntesDeFechar);
    portas_.fechar();
    return;
  }
  bool sem_janela;
  {
    std::lock_guard trava(mutex_);
    esperando_fechar_ = true;
    sem_janela = sem_janela_;
  }
  if (sem_janela) portas_.fechar();
}

}  // namespace lirno::mini
