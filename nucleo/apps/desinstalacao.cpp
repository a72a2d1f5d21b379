// Uninstalling one app and removing all apps, each app through remover_instalado.
#include "nucleo/apps/desinstalacao.hpp"

#include <string>
#include <vector>

#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/apps/remover_instalado.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"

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
// none was removed nothing is saved, so the state file stays as it was.
Resultado<void> remover_em_ordem(operacao::ContextoOperacao& ctx,
                                 const std::vector<std::string>& ids) {
  std::size_t removidos = 0;
  for (const std::string& id : ids) {
    if (auto r = remover_instalado(ctx, id); !r.ok()) {
      if (removidos > 0) (void)salvar(ctx);
      return r;
    }
    ++removidos;
  }
  return salvar(ctx);
}

}  // namespace

Resultado<void> desinstalar_app(operacao::ContextoOperacao& ctx, std::string_view id) {
  auto& instalados = ctx.estado.instalados;
  const auto it = instalados.find(std::string(id));
  if (it == instalados.end()) {
    remover_registro_do_app(ctx, id);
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
  return remover_em_ordem(ctx, remover);
}

Resultado<void> remover_todos_os_apps(operacao::ContextoOperacao& ctx) {
  std::vector<std::string> ids;
  for (const auto& [id, instalado] : ctx.estado.instalados) ids.push_back(id);
  for (const std::string& id : ids)
    if (em_uso(ctx, id)) return Erro(TipoErro::EmUso);
  return remover_em_ordem(ctx, ids);
}

}  // namespace lirno::apps
