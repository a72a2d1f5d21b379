// Removing one installed app.
#include "nucleo/apps/remover_instalado.hpp"

#include "nucleo/apps/atalhos.hpp"
#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/apps/pasta_do_app.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"

namespace lirno::apps {

Resultado<void> remover_instalado(operacao::ContextoOperacao& ctx, std::string_view id) {
  const auto it = ctx.estado.instalados.find(std::string(id));
  if (it == ctx.estado.instalados.end()) return {};
  const Ambiente& a = ctx.ambiente();
  (void)remover_atalho_do_app(a.pasta_atalhos, it->second.nome);
  remover_registro_do_app(ctx, id);
  if (it->second.registro_nm)
    if (auto r = remover_registro_nm(ctx.registro, caminho_manifesto_nm(a, id)); !r.ok()) return r;
  // The record is erased only after this succeeds: a failed browser-registration deletion or a
  // failed or refused folder removal returns early with the record still in the state.
  if (auto r = remover_pasta_do_app(a, id, operacao::pasta_do_app(a, id)); !r.ok()) return r;
  ctx.estado.instalados.erase(it);
  return {};
}

}  // namespace lirno::apps
