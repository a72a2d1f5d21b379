// Opening installed apps, their previous version after a failed first start, and the pages,
// links and folders the catalog page asks for.
#include "nucleo/apps/abrir_app.hpp"

#include <filesystem>
#include <optional>

#include "nucleo/apps/associacoes.hpp"
#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/pasta_do_app.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/catalogo/url.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;
using operacao::Instalado;

namespace {

Erro desconhecido(std::string_view id) { return Erro(TipoErro::AppDesconhecido, std::string(id)); }

// The digest of the whole file, or none when it cannot be read. No executable may be
// larger than a package may unpack to, so that bound also caps the read.
std::optional<std::string> resumo_do_arquivo(const operacao::ContextoOperacao& ctx,
                                             const fs::path& caminho) {
  auto bytes = pf::ler_arquivo(caminho, ctx.configuracao.teto_descompactado);
  if (!bytes.ok()) return std::nullopt;
  return calcular_sha256(*bytes);
}

// The digest the installed executable must have: the catalog package's while the catalog
// still lists the installed version, else the one recorded at install.
std::string resumo_esperado(const operacao::ContextoOperacao& ctx, std::string_view id,
                            const Instalado& instalado) {
  if (const catalogo::App* app = operacao::buscar_app(ctx, id);
      app && app->versao == instalado.versao) {
    if (auto p = app->plataformas.find(ctx.configuracao.plataforma); p != app->plataformas.end())
      return p->second.sha256_executavel;
  }
  return instalado.sha256_executavel;
}

// Whether the recorded previous version may take the failed one's place.
bool anterior_utilizavel(const operacao::ContextoOperacao& ctx, std::string_view id,
                         const Instalado& instalado) {
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app || instalado.saudavel || !instalado.anterior) return false;
  const auto minima = ler_versao(app->versao_minima);
  const auto anterior = ler_versao(instalado.anterior->versao);
  if (!minima || !anterior || *anterior < *minima) return false;
  const fs::path exe = operacao::executavel_na_versao(
      operacao::pasta_da_versao(ctx.ambiente(), id, instalado.anterior->versao),
      instalado.executavel);
  const auto resumo = resumo_do_arquivo(ctx, exe);
  return resumo && *resumo == instalado.anterior->sha256_executavel;
}

}  // namespace

Resultado<void> abrir_instalado(operacao::ContextoOperacao& ctx, std::string_view id) {
  const auto it = ctx.estado.instalados.find(std::string(id));
  if (it == ctx.estado.instalados.end()) return desconhecido(id);
  Instalado& instalado = it->second;
  if (!instalado.abre) return Erro(TipoErro::NaoAbre);
  if (instalado.desabilitado) return Erro(TipoErro::Desabilitado);

  const fs::path exe = operacao::executavel_na_versao(
      operacao::pasta_da_versao(ctx.ambiente(), id, instalado.versao), instalado.executavel);
  const auto resumo = resumo_do_arquivo(ctx, exe);
  if (!resumo || *resumo != resumo_esperado(ctx, id, instalado))
    return Erro(TipoErro::IntegridadeFalhou);

  auto iniciado = iniciar_programa(exe);
  if (iniciado.ok()) {
    instalado.saudavel = true;
    // The app runs already: a state that could not be saved only means the next open
    // counts as a first start again.
    (void)operacao::salvar_estado(operacao::pasta_estado(ctx.ambiente()), ctx.estado);
    limpar_versoes_antigas(ctx, id);
    return {};
  }
  if (!instalado.saudavel)
    if (auto r = voltar_ou_desabilitar(ctx, id); !r.ok()) return r;
  return iniciado;
}

Resultado<void> voltar_ou_desabilitar(operacao::ContextoOperacao& ctx, std::string_view id) {
  const auto it = ctx.estado.instalados.find(std::string(id));
  if (it == ctx.estado.instalados.end()) return {};
  Instalado& instalado = it->second;
  const Ambiente& a = ctx.ambiente();

  const bool voltou = anterior_utilizavel(ctx, id, instalado);
  if (voltou) {
    const operacao::AnteriorInstalada anterior = *instalado.anterior;
    // "atual.json", the Uninstall entry and the shortcut change before the state is saved.
    Diario diario;
    diario.tipo = TipoDiario::Retorno;
    diario.id = std::string(id);
    diario.versao = anterior.versao;
    diario.sha256_executavel = anterior.sha256_executavel;
    guardar_no_diario(diario, caminho_atual(a, id));
    if (auto r = abrir_diario(a, diario); !r.ok()) return r;
    if (auto r = escrever_atomico(caminho_atual(a, id),
                                  texto_atual(anterior.versao, anterior.sha256_executavel));
        !r.ok()) {
      fechar_diario(a);
      return r;
    }
    instalado.versao = anterior.versao;
    instalado.sha256_executavel = anterior.sha256_executavel;
    instalado.anterior.reset();
    instalado.saudavel = true;
    registrar_integracoes(ctx, id);
    // The shortcut still leads into the failed version's folder, which the next clean-up
    // removes now that it is neither installed nor previous.
    if (const catalogo::App* app = operacao::buscar_app(ctx, id))
      (void)reescrever_atalho(ctx, *app);
  } else {
    instalado.desabilitado = true;
    (void)remover_associacoes(ctx.registro, a.marca, id,
                              executaveis_de_outros_apps(ctx.estado.instalados, id));
  }
  auto r = operacao::salvar_estado(operacao::pasta_estado(a), ctx.estado);
  if (voltou) fechar_diario(a);
  return r;
}

Resultado<void> abrir_instalador(operacao::ContextoOperacao& ctx, std::string_view id) {
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app) return desconhecido(id);
  if (app->modo != catalogo::ModoApp::Adotar) return Erro(TipoErro::NaoInstalaPeloLauncher);
  if (!app->instalador_url) return desconhecido(id);
  if (auto r = catalogo::validar_url(*app->instalador_url, ctx.configuracao.dominios); !r.ok())
    return r;
  return abrir_endereco(*app->instalador_url);
}

Resultado<std::pair<std::string, std::string>> ver_link(const operacao::ContextoOperacao& ctx,
                                                        std::string_view id,
                                                        std::string_view qual) {
  auto link = resolver_link(ctx.catalogo, ctx.configuracao, id, qual);
  if (!link.ok()) return std::move(link).erro();
  std::string host;
  if (auto url = catalogo::analisar_url(*link); url.ok() && url->tem_host()) host = url->host;
  return std::pair<std::string, std::string>(std::move(host), std::move(*link));
}

Resultado<void> abrir_link(const operacao::ContextoOperacao& ctx, std::string_view id,
                           std::string_view qual) {
  auto link = resolver_link(ctx.catalogo, ctx.configuracao, id, qual);
  if (!link.ok()) return std::move(link).erro();
  return abrir_endereco(*link);
}

Resultado<void> mostrar_pasta(const operacao::ContextoOperacao& ctx, std::string_view id) {
  fs::path pasta;
  if (auto adotado = ctx.configuracao.adotaveis.find(std::string(id));
      adotado != ctx.configuracao.adotaveis.end()) {
    pasta = adotado->second.pasta;
  } else {
    const auto it = ctx.estado.instalados.find(std::string(id));
    if (it == ctx.estado.instalados.end()) return desconhecido(id);
    pasta = operacao::pasta_da_versao(ctx.ambiente(), id, it->second.versao);
  }
  const auto tipo = pf::tipo_da_entrada(pasta);
  if (!tipo.ok() || *tipo != pf::TipoEntrada::Pasta) return desconhecido(id);
  return mostrar_no_explorer(pasta);
}

}  // namespace lirno::apps
