// Removing folders inside an app's folder, and cleaning old versions.
//
// The checks on paths (canonical forms, the app folder's place under "Apps") say where a
// removal may go; the removal itself then walks from the canonical "Apps" folder through
// descriptors, refusing any link and any other file system on the way. So a link or a
// mount that appears between the checks and the removal cannot redirect it either.
#include "nucleo/apps/pasta_do_app.hpp"

#include <set>
#include <vector>

#include "nucleo/apps/rotinas.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/remocao_de_pasta.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

Erro sistema(std::string_view texto) { return Erro(TipoErro::Sistema, std::string(texto)); }

// Whether `caminho` is `pasta` or lies below it, component by component.
bool dentro_de(const fs::path& caminho, const fs::path& pasta) {
  auto c = caminho.begin();
  for (auto p = pasta.begin(); p != pasta.end(); ++p, ++c) {
    if (p->empty()) continue;  // a trailing separator
    if (c == caminho.end() || *c != *p) return false;
  }
  return true;
}

}  // namespace

Resultado<void> remover_pasta_do_app(const Ambiente& ambiente, std::string_view id,
                                     const fs::path& caminho) {
  auto tipo = pf::tipo_da_entrada(caminho);
  if (!tipo.ok()) return {};
  if (*tipo == pf::TipoEntrada::Link) {
    // As Windows removes a link: as a file, else as an (empty) folder.
    if (pf::remover_arquivo(caminho).ok()) return {};
    if (auto r = pf::remover_pasta_vazia(caminho); !r.ok()) return erro_de_io(r.erro());
    return {};
  }
  const fs::path apps = operacao::pasta_apps(ambiente);
  const fs::path app = operacao::pasta_do_app(ambiente, id);
  if (auto t = pf::tipo_da_entrada(app); t.ok() && *t == pf::TipoEntrada::Link)
    return sistema(kTextoPastaDoAppLink);
  auto apps_c = pf::caminho_canonico(apps);
  if (!apps_c.ok()) return erro_de_io(apps_c.erro());
  auto app_c = pf::caminho_canonico(app);
  if (!app_c.ok()) return erro_de_io(app_c.erro());
  auto caminho_c = pf::caminho_canonico(caminho);
  if (!caminho_c.ok()) return erro_de_io(caminho_c.erro());
  if (app_c->parent_path() != *apps_c || app_c->filename() != fs::path(std::string(id)) ||
      !dentro_de(*caminho_c, *app_c))
    return sistema(kTextoForaDaPastaDoApp);
  if (auto r = pf::remover_arvore(*apps_c, caminho_c->lexically_relative(*apps_c)); !r.ok())
    return erro_de_io(r.erro());
  return {};
}

void limpar_versoes_antigas(const Ambiente& ambiente, const operacao::Estado& estado,
                            std::string_view id) {
  const auto it = estado.instalados.find(std::string(id));
  if (it == estado.instalados.end()) return;
  if (pasta_em_uso(operacao::pasta_do_app(ambiente, id))) return;
  std::set<std::string> manter{it->second.versao};
  if (it->second.anterior) manter.insert(it->second.anterior->versao);
  const fs::path versoes = operacao::pasta_do_app(ambiente, id) / "versoes";
  auto nomes = pf::listar_pasta(versoes);
  if (!nomes.ok()) return;
  for (const std::string& nome : *nomes)
    if (!manter.contains(nome)) (void)remover_pasta_do_app(ambiente, id, versoes / nome);
}

void limpar_versoes_antigas(operacao::ContextoOperacao& ctx, std::string_view id) {
  limpar_versoes_antigas(ctx.ambiente(), ctx.estado, id);
}

}  // namespace lirno::apps
