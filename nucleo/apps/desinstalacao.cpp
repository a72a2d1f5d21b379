// Uninstalling one app and removing all apps, each app through remover_instalado.
#include "nucleo/apps/desinstalacao.hpp"

#include <string>
#include <vector>

#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/apps/remover_instalado.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/registro.hpp"

namespace lirno::apps {

namespace {

constexpr std::string_view kDireto = "direto";
constexpr std::string_view kRequer = "requer:";

bool em_uso(const operacao::ContextoOperacao& ctx, std::string_view id) {
  return pasta_em_uso(operacao::pasta_do_app(ctx.ambiente(), id));
}

Resultado<void> salvar(operacao::ContextoOperacao& ctx) {
  return operacao::salvar_estado(operacao::pasta_estado(ctx.ambiente()), ctx.estado);
}

// Removes the apps in order. Each removed app has already lost its record in memory; when
// one fails, the state is saved with the records of those removed before it gone (their
// files, shortcuts and registry entries are gone too), and the failure is the answer. When
// none was removed nothing is saved, so the state file stays as it was. The journal names
// the apps first: a process killed midway leaves the rest of the removal to the next
// holder of the lock, and never a record whose files are gone.
Resultado<void> remover_em_ordem(operacao::ContextoOperacao& ctx,
                                 const std::vector<std::string>& ids, std::string_view motivo) {
  Diario diario;
  diario.tipo = TipoDiario::Remocao;
  diario.id = ids.front();
  diario.remover = ids;
  diario.motivo = std::string(motivo);
  if (auto r = abrir_diario(ctx.ambiente(), diario); !r.ok()) return r;
  std::size_t removidos = 0;
  for (const std::string& id : ids) {
    if (auto r = remover_instalado(ctx, id); !r.ok()) {
      if (removidos > 0) (void)salvar(ctx);
      fechar_diario(ctx.ambiente());
      return r;
    }
    ++removidos;
  }
  auto r = salvar(ctx);
  fechar_diario(ctx.ambiente());
  return r;
}

// Whether an installed app's id equals `id` but for letter case: the registry compares its
// key names so, and the leftovers of `id` would be that app's.
bool nome_de_outro_instalado(const operacao::ContextoOperacao& ctx, std::string_view id) {
  for (const auto& [outro, _] : ctx.estado.instalados)
    if (plataforma::nomes_iguais(outro, id)) return true;
  return false;
}

}  // namespace

Resultado<void> desinstalar_app(operacao::ContextoOperacao& ctx, std::string_view id) {
  auto& instalados = ctx.estado.instalados;
  const auto it = instalados.find(std::string(id));
  if (it == instalados.end()) {
    if (!nome_de_outro_instalado(ctx, id)) remover_registro_do_app(ctx, id);
    return Erro(TipoErro::AppDesconhecido, std::string(id));
  }
  if (em_uso(ctx, id)) return Erro(TipoErro::EmUso);

  it->second.motivos.erase(std::string(kDireto));
  if (!it->second.motivos.empty()) return salvar(ctx);

  // Nothing keeps the app: it goes, and so does every component that only it required.
  // The in-use tests all come first, so that a refusal changes nothing.
  const std::string razao = std::string(kRequer) + std::string(id);
  std::vector<std::string> remover{std::string(id)};
  std::vector<std::string> dependentes;
  for (const auto& [outro, instalado] : instalados) {  // the map keeps ids in ascending order
    if (!instalado.motivos.contains(razao)) continue;
    dependentes.push_back(outro);
    if (instalado.motivos.size() == 1) {
      if (em_uso(ctx, outro)) return Erro(TipoErro::EmUso);
      remover.push_back(outro);
    }
  }
  for (const std::string& d : dependentes) instalados.at(d).motivos.erase(razao);
  return remover_em_ordem(ctx, remover, razao);
}

Resultado<void> remover_todos_os_apps(operacao::ContextoOperacao& ctx) {
  std::vector<std::string> ids;
  for (const auto& [id, instalado] : ctx.estado.instalados) ids.push_back(id);
  for (const std::string& id : ids)
    if (em_uso(ctx, id)) return Erro(TipoErro::EmUso);
  if (ids.empty()) return salvar(ctx);
  return remover_em_ordem(ctx, ids, {});
}

void retomar_remocao(operacao::ContextoOperacao& ctx, const Diario& diario) {
  // The user asked for it and part of it is gone already: the removal goes on to its end.
  for (const std::string& id : diario.remover) (void)remover_instalado(ctx, id);
  if (!diario.motivo.empty())
    for (auto& [_, instalado] : ctx.estado.instalados) instalado.motivos.erase(diario.motivo);
  (void)salvar(ctx);
}

}  // namespace lirno::apps
