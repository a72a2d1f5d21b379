// The tray's update check.
#include "nucleo/servico/bandeja.hpp"

#include "nucleo/operacao/estado.hpp"

namespace lirno::servico {

ResultadoComando<VerificacaoBandeja> verificar_para_bandeja(
    const std::filesystem::path& pasta_estado, const PortasBandeja& portas) {
  auto visao = portas.visao_atualizada();
  if (!visao.ok()) return std::move(visao).erro();
  VerificacaoBandeja v;
  v.launcher_novo = visao->launcher_novo;
  v.launcher_necessario = visao->launcher_necessario;
  if (v.launcher_novo) {
    // Through the guarded change, so that a concurrent switch of automatic updates is kept.
    auto escrito = operacao::alterar_preferencias(pasta_estado, [&](operacao::Preferencias& p) {
      if (p.launcher_avisado == *v.launcher_novo) return false;
      p.launcher_avisado = *v.launcher_novo;
      return true;
    });
    if (!escrito.ok()) return std::move(escrito).erro();
    v.avisar = *escrito;
  }
  if (visao->apps_automaticos && !visao->launcher_necessario)
    v.apps_atualizados = portas.atualizar_todos().ok();
  return v;
}

}  // namespace lirno::servico
