// Staging the launcher's new version through the apps' own package preparation.
#include "nucleo/launcher/preparo.hpp"

#include <algorithm>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/apps/diario.hpp"

namespace lirno::launcher {

Resultado<apps::PacotePreparado> preparar_pacote_do_launcher(operacao::ContextoOperacao& ctx) {
  // The lock lives in `trava` until the function returns, so it covers the catalog checks and the
  // whole preparation.
  auto trava = apps::tomar_trava(ctx);
  if (!trava.ok()) return std::move(trava).erro();

  // Only the catalog's situation is checked here, not catalogo_utilizavel, because that would
  // refuse a launcher below the minimum, and that launcher is the one that must update.
  const auto situacao = operacao::situacao_do_catalogo(ctx);
  if (!situacao) return Erro::sem_catalogo();
  if (*situacao == catalogo::Situacao::Vencido) return Erro::catalogo_vencido();
  if (*situacao == catalogo::Situacao::RelogioAnomalo) return Erro(TipoErro::RelogioAnomalo);

  // The same error serves both a catalog without a launcher entry and an entry without a package
  // for this platform.
  const Erro desconhecido(TipoErro::AppDesconhecido, std::string(kIdDoLauncher));
  if (!ctx.catalogo->launcher) return desconhecido;
  const catalogo::EntradaLauncher& entrada = *ctx.catalogo->launcher;
  auto nova = exigir_versao(entrada.versao);
  if (!nova.ok()) return std::move(nova).erro();
  auto atual = exigir_versao(ctx.configuracao.versao);
  if (!atual.ok()) return std::move(atual).erro();
  // Only a strictly newer version goes on; for example, 1.4.0 against a running 1.4.0 gives
  // SemVersaoNova.
  if (!(*nova > *atual)) return Erro(TipoErro::SemVersaoNova);

  const auto pacote = entrada.plataformas.find(ctx.configuracao.plataforma);
  if (pacote == entrada.plataformas.end()) return desconhecido;

  // A key the catalog names but this build does not list would let whoever signs the
  // catalog choose who signs the launcher: only a listed key is taken.
  const auto& listadas = ctx.configuracao.chaves_launcher;
  // Stays empty when the entry names no key, or names one that is not in the configured list.
  std::optional<std::string> chave;
  if (entrada.chave_publica &&
      std::find(listadas.begin(), listadas.end(), *entrada.chave_publica) != listadas.end())
    chave = *entrada.chave_publica;

  return apps::preparar_pacote(ctx, kIdDoLauncher, entrada.versao, ctx.configuracao.executavel,
                               pacote->second, chave);
}

Resultado<LauncherPreparado> preparar_launcher(operacao::ContextoOperacao& ctx) {
  auto pacote = preparar_pacote_do_launcher(ctx);
  if (!pacote.ok()) return std::move(pacote).erro();
  // Only reached with a launcher entry: the preparation needs one.
  return LauncherPreparado{pacote->pasta / ctx.configuracao.executavel,
                           ctx.catalogo->launcher->versao, std::move(pacote->sha256_executavel),
                           operacao::pasta_estado(ctx.ambiente())};
}

Resultado<std::optional<LauncherPreparado>> preparar_troca(
    operacao::ContextoOperacao& ctx, const std::optional<std::string>& launcher_novo) {
  // No offered version, or one tried recently, gives an empty result rather than an error, so the
  // automatic swap does nothing.
  if (!launcher_novo) return std::optional<LauncherPreparado>{};
  if (ja_tentado(operacao::pasta_estado(ctx.ambiente()), *launcher_novo))
    return std::optional<LauncherPreparado>{};
  auto preparado = preparar_launcher(ctx);
  if (!preparado.ok()) return std::move(preparado).erro();
  return std::optional<LauncherPreparado>(std::move(*preparado));
}

}  // namespace lirno::launcher
