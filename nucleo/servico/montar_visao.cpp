// Building the launcher view from an operation's context.
#include "nucleo/servico/montar_visao.hpp"

#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/servico/servico.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/registro.hpp"

namespace lirno::servico {

using namespace operacao;
using namespace apps;

namespace fs = std::filesystem;
using catalogo::App;
using catalogo::Situacao;

namespace {

using plataforma::chave::kDesinstalar;

// Install and update are offered only when the catalog is usable and the app's source is
// available. An installed app gets its folder's in-use state, its flags, and a version comparison.
SituacaoApp situacao_normal(const ContextoOperacao& ctx, const App& app, bool utilizavel) {
  SituacaoApp s;
  s.id = app.id;
  s.nome = app.nome;
  s.versao_catalogo = app.versao;
  auto it = ctx.estado.instalados.find(app.id);
  const Instalado* inst = it == ctx.estado.instalados.end() ? nullptr : &it->second;
  s.indisponivel = origem_indisponivel(ctx.configuracao.origens_nm, app);
  bool nova = false;
  if (inst) {
    s.instalada = inst->versao;
    s.em_uso = pasta_em_uso(pasta_do_app(ctx.ambiente(), app.id));
    const auto instalada = ler_versao(inst->versao);
    const auto catalogo = ler_versao(app.versao);
    nova = instalada && catalogo && *catalogo > *instalada;
    const auto minima = ler_versao(app.versao_minima);
    // For example, installed 1.2 with minimum 1.5 gives true. Any version that does not parse
    // gives false.
    s.atualizacao_necessaria = instalada && catalogo && minima && *instalada < *minima;
    s.pode_abrir = inst->abre && !inst->desabilitado;
    s.desabilitado = inst->desabilitado;
  }
  s.pode_instalar = utilizavel && !inst && !s.indisponivel;
  s.pode_atualizar = utilizavel && nova && !s.indisponivel &&
                     (!s.em_uso || app.tipo == catalogo::TipoApp::ComponenteNativo);
  s.verificado = true;
  return s;
}

// Adopted apps are found by their executable, not by the installation state. They are never marked
// verified, never offered an update, and never get in-use or disabled flags.
SituacaoApp situacao_adotada(const ContextoOperacao& ctx, const App& app) {
  SituacaoApp s;
  s.id = app.id;
  s.nome = app.nome;
  s.versao_catalogo = app.versao;
  s.adotado = true;
  const auto exe = localizar_adotado(ctx.configuracao.adotaveis, app.id);
  if (exe) {
    // "?" stays unless the uninstall key for this id holds DisplayVersion as a string value. Any
    // other value type, or a failed read, leaves the "?".
    s.instalada = "?";
    const auto& chaves = ctx.ambiente().chaves_desinstalar;
    if (auto c = chaves.find(app.id); c != chaves.end()) {
      auto v = plataforma::Registro::do_usuario().ler_valor(
          plataforma::Colmeia::HKCU, std::string(kDesinstalar) + c->second, "DisplayVersion");
      if (v.ok() &&
          (v->tipo == plataforma::TipoValor::Sz || v->tipo == plataforma::TipoValor::ExpandSz))
        s.instalada = v->texto;
    }
  }
  // Install is offered only when no executable was found and the catalog gives an installer URL.
  s.pode_instalar = !exe && app.instalador_url.has_value();
  s.pode_abrir = exe.has_value();
  return s;
}

Linha montar_linha(const ContextoOperacao& ctx, SituacaoApp s) {
  // Expects s.id to be in the context's catalog. This holds for entries built by
  // situacoes_dos_apps, which walks ctx.catalogo->apps.
  const App& app = *buscar_app(ctx, s.id);
  Linha l;
  l.id = std::move(s.id);
  l.nome = std::move(s.nome);
  l.tipo = app.tipo == catalogo::TipoApp::ComponenteNativo ? "componente" : "app";
  l.instalada = std::move(s.instalada);
  l.disponivel = std::move(s.versao_catalogo);
  l.pode_instalar = s.pode_instalar;
  l.pode_atualizar = s.pode_atualizar;
  l.pode_abrir = s.pode_abrir;
  l.em_uso = s.em_uso;
  l.atualizacao_necessaria = s.atualizacao_necessaria;
  l.desabilitado = s.desabilitado;
  l.adotado = s.adotado;
  l.verificado = s.verificado;
  l.indisponivel = s.indisponivel;
  // Left unset when the catalog has no package for this platform, as with adopted apps.
  if (auto p = app.plataformas.find(ctx.configuracao.plataforma); p != app.plataformas.end())
    l.tamanho_download = p->second.tamanho;
  if (const auto& a = app.apresentacao) {
    l.descricao = a->descricao;
    l.login = a->login;
    l.lancado_em = a->lancado_em;
    for (const auto& r : a->recursos) l.recursos.push_back({r.titulo, r.texto});
    l.novidades = a->novidades;
    l.tem_site = a->links.site.has_value();
    l.tem_novidades = a->links.novidades.has_value();
    l.imagens = a->imagens.size();
  }
  // True when an "extensao" link resolves for this app.
  l.tem_extensao = resolver_link(ctx.catalogo, ctx.configuracao, l.id, "extensao").ok();
  return l;
}

}  // namespace

// Returns nothing when the id is not listed, the executable's relative path fails the safety rule,
// the entry's type cannot be read, or the entry is a folder or a link. Any other entry type is
// accepted.
std::optional<fs::path> localizar_adotado(const std::map<std::string, AppAdotavel>& adotaveis,
                                          std::string_view id) {
  auto it = adotaveis.find(std::string(id));
  if (it == adotaveis.end()) return std::nullopt;
  if (!catalogo::caminho_relativo_seguro(it->second.executavel)) return std::nullopt;
  fs::path exe = it->second.pasta / it->second.executavel;
  const auto tipo = plataforma::tipo_da_entrada(exe);
  if (!tipo.ok() || *tipo == plataforma::TipoEntrada::Pasta ||
      *tipo == plataforma::TipoEntrada::Link)
    return std::nullopt;
  return exe;
}

std::vector<SituacaoApp> situacoes_dos_apps(const ContextoOperacao& ctx) {
  std::vector<SituacaoApp> r;
  const auto situacao = situacao_do_catalogo(ctx);
  // With no catalog situation or no catalog, the view has no rows.
  if (!situacao || !ctx.catalogo) return r;
  // An expired or anomalous-clock catalog, or a launcher below its minimum, still lists apps but
  // offers no install or update.
  const bool utilizavel = *situacao == Situacao::Valido && !launcher_abaixo_do_minimo(ctx);
  for (const App& app : ctx.catalogo->apps) {
    if (app.modo == catalogo::ModoApp::Adotar)
      r.push_back(situacao_adotada(ctx, app));
    else if (app.plataformas.contains(ctx.configuracao.plataforma))
      r.push_back(situacao_normal(ctx, app, utilizavel));
  }
  return r;
}

// Only a strictly newer launcher for this platform is named. Catalog 3.0 over a running 2.9 gives
// "3.0". An equal or unreadable version gives nothing.
std::optional<std::string> launcher_novo(const ContextoOperacao& ctx) {
  if (!ctx.catalogo || !ctx.catalogo->launcher) return std::nullopt;
  const auto& l = *ctx.catalogo->launcher;
  if (!l.plataformas.contains(ctx.configuracao.plataforma)) return std::nullopt;
  const auto nova = ler_versao(l.versao);
  const auto atual = ler_versao(ctx.configuracao.versao);
  if (!nova || !atual || !(*nova > *atual)) return std::nullopt;
  return l.versao;
}

Visao montar_visao(const Servico& servico, const ContextoOperacao& ctx, std::vector<Aviso> avisos) {
  Visao v;
  // A context with no catalog situation shows "sem-lista".
  if (const auto s = situacao_do_catalogo(ctx)) {
    switch (*s) {
      case Situacao::Valido: v.status = "valido"; break;
      case Situacao::Vencido: v.status = "vencido"; break;
      case Situacao::RelogioAnomalo: v.status = "relogio"; break;
    }
  } else {
    v.status = "sem-lista";
  }
  for (SituacaoApp& s : situacoes_dos_apps(ctx))
    v.linhas.push_back(montar_linha(ctx, std::move(s)));
  v.recuperado = ctx.recuperado;
  v.numero = ctx.estado.ultimo_numero;
  v.versao_launcher = servico.configuracao().versao;
  v.launcher_novo = launcher_novo(ctx);
  // Both flags are set to true here for every view.
  v.launcher_auto = true;
  v.launcher_necessario = launcher_abaixo_do_minimo(ctx);
  // Preferences are read from disk on each build, so a change made by another operation shows at
  // once.
  v.apps_automaticos = ler_preferencias(pasta_estado(ctx.ambiente())).apps_automaticos;
  v.bandeja = true;
  v.avisos = std::move(avisos);
  v.demo = servico.demo();
  v.build_teste_origem = ctx.configuracao.origens_nm.contains("teste");
  if (auto e = servico.situacao().erro_lista()) v.erro_lista = std::string(*e);
  // A zero time means the service has never verified the catalog, so the field stays empty.
  if (const auto quando = servico.situacao().verificada_em(); quando != 0) v.verificada_em = quando;
  if (ctx.catalogo) {
    v.emitido_em = ctx.catalogo->emitido_em;
    v.valido_ate = ctx.catalogo->valido_ate;
  }
  return v;
}

}  // namespace lirno::servico
