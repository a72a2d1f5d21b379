// The real service: each method locks, opens the context and runs its operation.
#include "nucleo/servico/servico.hpp"

#include "nucleo/apps/abrir_app.hpp"
#include "nucleo/apps/desinstalacao.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/migracoes.hpp"
#include "nucleo/apps/operacoes_instalacao.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/launcher/confirmacao.hpp"
#include "nucleo/launcher/preparo.hpp"
#include "nucleo/launcher/registro.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/estado.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/servico/atualizacao_catalogo.hpp"
#include "nucleo/servico/bandeja.hpp"
#include "nucleo/servico/mini.hpp"
#include "nucleo/servico/moldura.hpp"
#include "nucleo/servico/montar_visao.hpp"

namespace lirno::servico {

using namespace operacao;

namespace {

// A path as text for the pages: what is not valid UTF-8 becomes U+FFFD, one per byte.
std::string texto_para_a_pagina(const std::filesystem::path& caminho) {
  // A valid path is returned unchanged. Otherwise, at each position, the shortest run of 1 to 4
  // bytes that utf8_valido accepts is copied whole. A byte that starts no valid run becomes one
  // replacement character, and the walk moves on one byte. Example: "a\xFFb": 'a' is valid at k=1
  // and copied; no k from 1 to 4 validates a run starting at 0xFF, so it is replaced; 'b' is
  // copied; the result is three characters.
  const std::string_view s = caminho.native();
  if (utf8_valido(s)) return std::string(s);
  std::string texto;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    // The n == 0 test stops at the first length that validates, so an ASCII byte is taken alone. k
    // also stops at the end of s, so a truncated sequence at the end is replaced byte by byte.
    for (std::size_t k = 1; k <= 4 && i + k <= s.size() && n == 0; ++k)
      if (utf8_valido(s.substr(i, k))) n = k;
    if (n == 0) {
      texto += "\xEF\xBF\xBD";
      ++i;
    } else {
      texto.append(s.substr(i, n));
      i += n;
    }
  }
  return texto;
}
}  // namespace

// Each argument is moved into its member; situacao_ and the mutex start empty and demo_ false.
Servico::Servico(Configuracao configuracao, Ambiente ambiente, std::shared_ptr<rede::Agente> agente,
                 plataforma::Registro registro)
    : ambiente_(std::move(ambiente)),
      configuracao_(std::move(configuracao)),
      agente_(std::move(agente)),
      registro_(std::move(registro)) {}

// Takes no lock of its own, so it can be called from inside an operation that already holds
// mutex_operacao_, as atualizar_todos's callback does. The time comes from the environment's clock
// setting, and situacao_'s last-failure slot is passed in so the same call updates what
// motivo_da_ultima_falha later copies.
void Servico::registrar_falha(std::string_view nome_operacao, std::string_view app,
                              const Erro& erro) {
  operacao::registrar_falha(operacao::pasta_estado(ambiente_), agora_unix(ambiente_.relogio_fixo),
                            configuracao_.versao, situacao_.ultima_falha(), nome_operacao, app,
                            erro);
}

// The view is drawn from the catalog in force, not the saved one read again: a catalog refused
// for the clock is used for this call without being saved, and the page must show it.
ResultadoComando<Visao> Servico::visao(bool atualizar) {
  // The first step does nothing. Only the frame's atualizar_catalogo decides whether the catalog
  // is refreshed before the second step draws the view with no warnings.
  return operar(
      *this, mutex_operacao_, Moldura{.atualizar_catalogo = atualizar},
      [](ContextoOperacao&, std::optional<Trava>&) -> Resultado<void> { return {}; },
      [&](ContextoOperacao& ctx, Resultado<void>&&) -> ResultadoComando<Visao> {
        return montar_visao(*this, ctx, {});
      });
}

// Writes the setting straight into the state folder, without the operation mutex or a context.
ResultadoComando<void> Servico::apps_automaticos_definir(bool ligado) {
  return operacao::apps_automaticos_definir(operacao::pasta_estado(ambiente_), ligado);
}

void Servico::registrar_falha_do_launcher(const Erro& erro) {
  registrar_falha("atualizar-launcher", "launcher", erro);
}

// Copies the reason out of situacao_; nullopt while no failure has been recorded in this process.
std::optional<std::string> Servico::motivo_da_ultima_falha() {
  return situacao_.ultima_falha().copiar();
}

ResultadoComando<Visao> Servico::instalar(const std::string& id,
                                          const std::vector<std::string>& confirmou) {
  // The frame names the operation and the app, takes the lock and requires a usable catalog;
  // `confirmou` goes to instalar_app unchanged. Success yields no warnings, and the view is built
  // from the context afterwards.
  return operar_com_visao(
      *this, mutex_operacao_,
      Moldura{.nome = "instalar", .app = id, .trava = true, .catalogo_utilizavel = true},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::instalar_app(ctx, id, confirmou); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// The lock and the usable catalog are taken inside the update itself.
ResultadoComando<Visao> Servico::atualizar(const std::string& id) {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.nome = "atualizar", .app = id},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::atualizar_app(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// The path depends only on whether id is listed in configuracao_.adotaveis.
ResultadoComando<Visao> Servico::abrir(const std::string& id) {
  // An adoptable app is started through its configured entry: no lock, no check, no save.
  if (configuracao_.adotaveis.contains(id))
    return operar_com_visao(
        *this, mutex_operacao_, Moldura{.nome = "abrir", .app = id},
        [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
          // The entry is looked up in the context's copy of the configuration. When none is found,
          // the result is NaoInstalado rather than a start attempt.
          const auto exe = localizar_adotado(ctx.configuracao.adotaveis, id);
          if (!exe) return Erro(TipoErro::NaoInstalado);
          if (auto r = apps::iniciar_programa(*exe); !r.ok()) return std::move(r).erro();
          return std::vector<Aviso>{};
        });
  // Any other app is opened under the lock by abrir_instalado.
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.nome = "abrir", .app = id, .trava = true},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::abrir_instalado(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// Same frame as instalar: lock and usable catalog; the repair itself is reparar_app's.
ResultadoComando<Visao> Servico::reparar(const std::string& id) {
  return operar_com_visao(
      *this, mutex_operacao_,
      Moldura{.nome = "reparar", .app = id, .trava = true, .catalogo_utilizavel = true},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::reparar_app(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// Takes the lock but does not ask for a usable catalog, unlike instalar and reparar.
ResultadoComando<Visao> Servico::desinstalar(const std::string& id) {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.nome = "desinstalar", .app = id, .trava = true},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::desinstalar_app(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// The app is empty because no single app is concerned; the step captures nothing.
ResultadoComando<Visao> Servico::remover_todos() {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.nome = "remover-todos", .app = "", .trava = true},
      [](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::remover_todos_os_apps(ctx); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
ResultadoComando<Visao> Servico::abrir_instalador(const std::string& id) {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.nome = "abrir-instalador", .app = id},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::abrir_instalador(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
// Each app takes the lock for its own update; a failed app is recorded under its own id
// and becomes a warning of the view, never the operation's failure.
ResultadoComando<Visao> Servico::atualizar_todos() {
  // The ids are gathered once, before any update starts, keeping only rows with pode_atualizar.
  // Example: three updatable apps where the second fails with some error: that failure is written
  // to the record under the second id, avisos holds one Aviso with that id and codigo_do_erro's
  // code, and the call still returns a view.
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        std::vector<std::string> ids;
        for (const SituacaoApp& s : situacoes_dos_apps(ctx))
          if (s.pode_atualizar) ids.push_back(s.id);
        std::vector<Aviso> avisos;
        // The callback runs once per failed app; successful apps add nothing to avisos.
        apps::atualizar_em_ordem(ctx, ids, [&](const std::string& id, const Erro& e) {
          registrar_falha("atualizar-todos", id, e);
          avisos.push_back(Aviso{id, std::string(codigo_do_erro(e))});
        });
        return avisos;
      });
}
ResultadoComando<std::pair<std::string, std::string>> Servico::ver_link(const std::string& id,
                                                                        const std::string& qual) {
  // Link and folder actions use plain operar with an empty frame: no lock, no view, the step's
  // result returned as it is.
  return operar(
      *this, mutex_operacao_, Moldura{},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) { return apps::ver_link(ctx, id, qual); });
}
ResultadoComando<void> Servico::abrir_link(const std::string& id, const std::string& qual) {
  return operar(*this, mutex_operacao_, Moldura{},
                [&](ContextoOperacao& ctx, std::optional<Trava>&) {
                  return apps::abrir_link(ctx, id, qual);
                });
}
ResultadoComando<void> Servico::mostrar_pasta(const std::string& id) {
  return operar(
      *this, mutex_operacao_, Moldura{},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) { return apps::mostrar_pasta(ctx, id); });
}
ResultadoComando<std::optional<LauncherPreparado>> Servico::preparar_troca() {
  // The catalog is refreshed first, so launcher_novo reads the freshest catalog the frame could
  // get; failures are named "atualizar-launcher" under the launcher's id.
  return operar(
      *this, mutex_operacao_,
      Moldura{
          .nome = "atualizar-launcher", .app = launcher::kIdDoLauncher, .atualizar_catalogo = true},
      [](ContextoOperacao& ctx, std::optional<Trava>&) {
        return launcher::preparar_troca(ctx, launcher_novo(ctx));
      });
}
// The confirmation runs on the state folder without the mutex or a context. An error is passed
// through expor_erro, and a false answer returns before any app is touched.
ResultadoComando<bool> Servico::confirmar_troca(const std::string& versao, const std::string& token,
                                                const std::string& versao_atual) {
  auto r =
      launcher::confirmar_troca(operacao::pasta_estado(ambiente_), versao, token, versao_atual);
  if (!r.ok()) return expor_erro(std::move(r).erro());
  if (!*r) return false;
  // The old process sees the confirmation from here on and ends, so this launcher's rewrite
  // of the apps' shortcuts and entries is best effort: a failure must not end this one too.
  std::lock_guard exclusiva(mutex_operacao_);
  // Each step's failure is ignored and true is returned regardless. The saved catalog is loaded
  // before the migrations and the rewrite run over the same context.
  if (auto ctx = operacao::abrir_contexto(configuracao_, recursos()); ctx.ok()) {
    (void)operacao::carregar_catalogo_salvo(*ctx);
    apps::executar_migracoes(*ctx);
    apps::reescrever_integracoes(*ctx);
  }
  return true;
}
// Runs without the lock or a context; an error goes through expor_erro, otherwise the answer is
// returned as it is.
ResultadoComando<bool> Servico::verificar_troca_na_partida(const std::filesystem::path& exe,
                                                           const std::string& versao_atual) {
  auto r =
      launcher::verificar_troca_na_partida(exe, versao_atual, operacao::pasta_estado(ambiente_));
  if (!r.ok()) return expor_erro(std::move(r).erro());
  return *r;
}
// Refreshes the catalog, prepares the launcher and returns only the executable's path as text for
// the page.
ResultadoComando<std::string> Servico::preparar_launcher() {
  return operar(*this, mutex_operacao_, Moldura{.atualizar_catalogo = true},
                [](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::string> {
                  auto preparado = launcher::preparar_launcher(ctx);
                  if (!preparado.ok()) return std::move(preparado).erro();
                  return texto_para_a_pagina(preparado->executavel);
                });
}
// The tray check reaches the catalog only through these two ports, which re-enter the public
// visao(true) and atualizar_todos. Each therefore runs with its own frame, as a page request
// would.
ResultadoComando<VerificacaoBandeja> Servico::verificar_para_bandeja() {
  return servico::verificar_para_bandeja(
      operacao::pasta_estado(ambiente_),
      PortasBandeja{.visao_atualizada = [this] { return visao(true); },
                    .atualizar_todos = [this] { return atualizar_todos(); }});
}
// Errors from opening the folder go through expor_erro, as in the other calls that bypass operar.
ResultadoComando<void> Servico::abrir_pasta_do_registro() {
  auto r = launcher::abrir_pasta_do_registro(operacao::pasta_estado(ambiente_));
  if (!r.ok()) return expor_erro(std::move(r).erro());
  return {};
}
std::string Servico::texto_do_registro() {
  return launcher::texto_do_registro(operacao::pasta_estado(ambiente_), configuracao_.versao);
}
// The ports capture id and this by reference, so they are valid only during the call below.
// verificar refreshes the catalog and asks atualizacao_devida; pasta_em_uso checks the app's
// folder directly. atualizar and abrir re-enter the public methods, so each step takes its own
// frame.
FimMini Servico::atualizar_e_abrir(const std::string& id, std::chrono::milliseconds espera,
                                   const std::function<void(EstagioMini)>& ao_estagio) {
  const PortasMini portas{
      .verificar =
          [&] {
            return operar(*this, mutex_operacao_, Moldura{.atualizar_catalogo = true},
                          [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<bool> {
                            return atualizacao_devida(ctx, id);
                          });
          },
      .pasta_em_uso = [&] { return apps::pasta_em_uso(operacao::pasta_do_app(ambiente_, id)); },
      .atualizar = [&] { return atualizar(id); },
      .abrir = [&] { return abrir(id); },
      .ultima_falha = [this] { return motivo_da_ultima_falha(); },
  };
  return servico::atualizar_e_abrir(id, espera, ao_estagio, portas);
}

}  // namespace lirno::servico
