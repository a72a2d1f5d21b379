// The mini flow. A flow whose window could not be made is ended as soon as its outcome is
// in, since no page is there to press "Fechar": otherwise it would stay marked as running
// for the life of the process and drop every later request.
#include "src/mini/fluxo_mini.hpp"

namespace lirno::mini {

void FluxoMini::iniciar(std::shared_ptr<servico::Fachada> fachada, std::string id,
                        bool sair_ao_fim) {
  if (ocupado_.exchange(true)) return;
  sair_ao_fim_.exchange(sair_ao_fim);
  {
    std::lock_guard trava(mutex_);
    estado_.nome = id;
    estado_.fim.reset();
    estado_.estagio = 0;
    sem_janela_ = false;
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
    terminado = estado_.fim.has_value() &&
                !std::holds_alternative<servico::FimMini::Atualizado>(estado_.fim->resultado);
  }
  if (terminado) fechar();
}

void FluxoMini::executar(const std::shared_ptr<servico::Fachada>& fachada, const std::string& id) {
  if (auto v = fachada->visao(false)) {
    for (const auto& l : v->linhas) {
      if (l.id != id) continue;
      std::lock_guard trava(mutex_);
      estado_.nome = l.nome;
      break;
    }
  }
  servico::FimMini fim = fachada->atualizar_e_abrir(
      id, kEsperaAppFechar,
      [this](servico::EstagioMini e) { marcar_estagio(static_cast<std::uint8_t>(e)); });
  const bool atualizado = std::holds_alternative<servico::FimMini::Atualizado>(fim.resultado);
  bool sem_janela;
  {
    std::lock_guard trava(mutex_);
    estado_.fim = std::move(fim);
    sem_janela = sem_janela_;
  }
  if (atualizado) {
    portas_.dormir(kPausaAntesDeFechar);
    fechar();
  } else if (sem_janela) {
    fechar();
  }
}

void FluxoMini::marcar_estagio(std::uint8_t estagio) {
  std::lock_guard trava(mutex_);
  estado_.estagio = estagio;
}

void FluxoMini::fechar() {
  ocupado_.exchange(false);
  portas_.fechar_janela();
  if (sair_ao_fim_.load()) portas_.sair(0);
}

EstadoMini FluxoMini::estado() const {
  std::lock_guard trava(mutex_);
  return estado_;
}

}  // namespace lirno::mini
