// The migrations of older installations.
//
// Each takes the operation lock itself, which loads the state again: another launcher may
// have saved meanwhile, and a save from a stale copy would lose its changes. A counter is
// therefore tested before the lock is taken and never again after, so that a caller that
// lowered it in memory (the swap confirmation) gets the rewrite it asked for.
#include "nucleo/apps/migracoes.hpp"

#include "nucleo/apps/atalhos.hpp"
#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/pacote.hpp"
#include "nucleo/apps/tipos_de_arquivo.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/trava.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

constexpr std::uint32_t kVersaoMigrada = 2;

enum class Vez : std::uint8_t { Feita, NaoPrecisa, TravaOcupada };

template <class Trabalho>
Vez sob_trava(operacao::ContextoOperacao& ctx, Trabalho trabalho) {
  auto trava = tomar_trava(ctx);
  if (!trava.ok()) return Vez::TravaOcupada;
  trabalho();
  return Vez::Feita;
}

// Each migration under a lock its caller holds; true when it raised its counter (the caller
// saves the state).
bool atalhos_sob_trava(operacao::ContextoOperacao& ctx) {
  bool falhou = false;
  for (const auto& [id, instalado] : ctx.estado.instalados) {
    if (!instalado.abre) continue;
    const catalogo::App* app = operacao::buscar_app(ctx, id);
    if (!app || !app->atalho) continue;
    const EntradaDesinstalar e = entrada_do_instalado(ctx.ambiente(), id, instalado);
    if (!criar_atalho_do_app(ctx.ambiente().pasta_atalhos, id, instalado.nome, e.executavel).ok())
      falhou = true;
  }
  if (falhou) return false;
  ctx.estado.atalhos_versao = kVersaoMigrada;
  return true;
}

bool registros_sob_trava(operacao::ContextoOperacao& ctx) {
  bool falhou = false;
  for (const auto& [id, instalado] : ctx.estado.instalados) {
    if (!registrar_desinstalacao(ctx.registro, ctx.ambiente(),
                                 entrada_do_instalado(ctx.ambiente(), id, instalado))
             .ok())
      falhou = true;
    aplicar_associacoes(ctx, id);
  }
  if (falhou) return false;
  ctx.estado.registros_versao = kVersaoMigrada;
  return true;
}

bool precisa_atalhos(const operacao::ContextoOperacao& ctx) {
  return ctx.estado.atalhos_versao < kVersaoMigrada && ctx.catalogo;
}
bool precisa_registros(const operacao::ContextoOperacao& ctx) {
  return ctx.estado.registros_versao < kVersaoMigrada;
}

void salvar(operacao::ContextoOperacao& ctx) {
  (void)operacao::salvar_estado(operacao::pasta_estado(ctx.ambiente()), ctx.estado);
}

Vez atalhos(operacao::ContextoOperacao& ctx) {
  if (!precisa_atalhos(ctx)) return Vez::NaoPrecisa;
  return sob_trava(ctx, [&] {
    if (atalhos_sob_trava(ctx)) salvar(ctx);
  });
}

Vez registros(operacao::ContextoOperacao& ctx) {
  if (!precisa_registros(ctx)) return Vez::NaoPrecisa;
  return sob_trava(ctx, [&] {
    if (registros_sob_trava(ctx)) salvar(ctx);
  });
}

// The temporary files of writers killed before their rename, in every folder whole files
// are written to: Estado, the hive folder, each app's folder ("atual.json", the host
// manifest) and the shortcut folder (a replay puts a link back so). An app folder that is
// a link is passed over: what it leads to is not ours.
void remover_temporarios(operacao::ContextoOperacao& ctx) {
  const Ambiente& a = ctx.ambiente();
  pf::remover_temporarios_abandonados(operacao::pasta_estado(a));
  pf::remover_temporarios_abandonados(ctx.registro.raiz());
  pf::remover_temporarios_abandonados(a.pasta_atalhos);
  const fs::path apps = operacao::pasta_apps(a);
  auto nomes = pf::listar_pasta(apps);
  if (!nomes.ok()) return;
  for (const std::string& nome : *nomes)
    if (auto tipo = pf::tipo_da_entrada(apps / nome); tipo.ok() && *tipo == pf::TipoEntrada::Pasta)
      pf::remover_temporarios_abandonados(apps / nome);
}

void associacoes_de_todos(operacao::ContextoOperacao& ctx) {
  for (const auto& [id, _] : ctx.estado.instalados) aplicar_associacoes(ctx, id);
}

}  // namespace

void migrar_atalhos(operacao::ContextoOperacao& ctx) { (void)atalhos(ctx); }
void migrar_registros(operacao::ContextoOperacao& ctx) { (void)registros(ctx); }
void migrar_associacoes(operacao::ContextoOperacao& ctx) {
  (void)sob_trava(ctx, [&] { associacoes_de_todos(ctx); });
}

void executar_migracoes(operacao::ContextoOperacao& ctx) {
  // All under one lock, with one save at most: every take of the lock reads the state again,
  // and every save flushes it. A lock held elsewhere past its waiting time skips them all.
  // What is needed is judged from the state read under the lock.
  (void)sob_trava(ctx, [&] {
    bool mudou = precisa_atalhos(ctx) && atalhos_sob_trava(ctx);
    mudou = (precisa_registros(ctx) && registros_sob_trava(ctx)) || mudou;
    if (mudou) salvar(ctx);
    associacoes_de_todos(ctx);
    limpar_preparos_abandonados(ctx.ambiente());
    remover_temporarios(ctx);
  });
}

void reescrever_integracoes(operacao::ContextoOperacao& ctx) {
  ctx.estado.atalhos_versao = 0;
  migrar_atalhos(ctx);
  ctx.estado.registros_versao = 0;
  migrar_registros(ctx);
}

}  // namespace lirno::apps
