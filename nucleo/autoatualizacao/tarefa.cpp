// The swap task: one swap at a time per process, only from the install folder, and every
// outcome that is not a confirmed swap recorded for the user.
#include "nucleo/autoatualizacao/tarefa.hpp"

#include <algorithm>
#include <atomic>

#include "nucleo/autoatualizacao/authenticode.hpp"
#include "nucleo/base/configuracao.hpp"
#include "nucleo/launcher/parada.hpp"

namespace lirno::autoatualizacao {

namespace {

std::atomic<bool> TROCA_EM_ANDAMENTO{false};

// Clears the flag on every way out of the call that set it.
struct Andamento {
  ~Andamento() { TROCA_EM_ANDAMENTO.store(false); }
};

const ErroComando kSistema{"sistema", {}};

}  // namespace

ResultadoDe<bool, ErroComando> tarefa_troca_launcher(const PortaDaTroca& porta, bool bandeja) {
  if (TROCA_EM_ANDAMENTO.exchange(true)) return false;
  Andamento andamento;
  if (std::ranges::find(porta.argumentos, kArgumentoPosAtualizacao) != porta.argumentos.end())
    return false;
  if (porta.executavel.empty()) return kSistema;
  const auto locais = localizar_launcher();
  if (!locais) return kSistema;
  // A launcher that does not run from its install folder never replaces itself.
  if (!exe_esta_na_pasta(locais->pasta, porta.executavel)) return false;
  auto preparado = porta.preparar_troca();
  if (!preparado.ok()) return std::move(preparado).erro();
  if (!*preparado) return false;
  launcher::parar_outras_instancias(*locais, porta.pid);

  const launcher::LauncherPreparado& p = **preparado;
  TrocaLauncher troca;
  // No expected signer is configured: the step accepts every copy without a query.
  troca.conferir_assinatura = conferir_assinatura(std::nullopt);
  troca.instalado = porta.executavel;
  troca.novo = p.executavel;
  troca.versao = p.versao;
  troca.sha256 = p.sha256;
  troca.pasta_estado = p.pasta_estado;
  if (bandeja) troca.argumentos_extras.emplace_back(kArgumentoBandeja);
  troca.espera = porta.espera;
  troca.barreira = porta.barreira;
  auto r = trocar_launcher(troca);
  if (!r.ok()) {
    porta.registrar_falha(r.erro());
    return ErroComando{r.erro().tipo == TipoErro::AssinaturaRecusada ? "assinatura" : "sistema",
                       {}};
  }
  if (r->tipo == ResultadoTroca::Tipo::Desfeito) {
    porta.registrar_falha(Erro(TipoErro::Sistema, r->motivo));
    return false;
  }
  porta.encerrar_aplicacao();
  return true;
}

}  // namespace lirno::autoatualizacao
