// The real service: each method locks, opens the context and runs its operation.
#include "nucleo/servico/servico.hpp"

#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/migracoes.hpp"
#include "nucleo/apps/operacoes_instalacao.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/launcher/confirmacao.hpp"
#include "nucleo/launcher/registro.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/estado.hpp"
#include "nucleo/servico/atualizacao_catalogo.hpp"
#include "nucleo/servico/moldura.hpp"
#include "nucleo/servico/montar_visao.hpp"

namespace lirno::servico {

using namespace operacao;

namespace {
// The answer of an operation whose work this build does not carry yet.
ErroComando nao_disponivel() { return ErroComando{"sistema", {}}; }
}  // namespace

Servico::Servico(Configuracao configuracao, Ambiente ambiente, std::shared_ptr<rede::Agente> agente,
                 plataforma::Registro registro)
    : ambiente_(std::move(ambiente)),
      configuracao_(std::move(configuracao)),
      agente_(std::move(agente)),
      registro_(std::move(registro)) {}

void Servico::registrar_falha(std::string_view nome_operacao, std::string_view app,
                              const Erro& erro) {
  operacao::registrar_falha(operacao::pasta_estado(ambiente_), agora_unix(ambiente_.relogio_fixo),
                            configuracao_.versao, situacao_.ultima_falha(), nome_operacao, app,
                            erro);
}

ResultadoComando<Visao> Servico::visao(bool atualizar) {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{.atualizar_catalogo = atualizar},
      [](ContextoOperacao&, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        return std::vector<Aviso>{};
      });
}

ResultadoComando<void> Servico::apps_automaticos_definir(bool ligado) {
  return operacao::apps_automaticos_definir(operacao::pasta_estado(ambiente_), ligado);
}

void Servico::registrar_falha_do_launcher(const Erro& erro) {
  registrar_falha("atualizar-launcher", "launcher", erro);
}

std::optional<std::string> Servico::motivo_da_ultima_falha() {
  return situacao_.ultima_falha().copiar();
}

ResultadoComando<Visao> Servico::instalar(const std::string& id,
                                          const std::vector<std::string>& confirmou) {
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
ResultadoComando<Visao> Servico::abrir(const std::string&) { return nao_disponivel(); }
ResultadoComando<Visao> Servico::reparar(const std::string& id) {
  return operar_com_visao(
      *this, mutex_operacao_,
      Moldura{.nome = "reparar", .app = id, .trava = true, .catalogo_utilizavel = true},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        if (auto r = apps::reparar_app(ctx, id); !r.ok()) return std::move(r).erro();
        return std::vector<Aviso>{};
      });
}
ResultadoComando<Visao> Servico::desinstalar(const std::string&) { return nao_disponivel(); }
ResultadoComando<Visao> Servico::remover_todos() { return nao_disponivel(); }
ResultadoComando<Visao> Servico::abrir_instalador(const std::string&) { return nao_disponivel(); }
// Each app takes the lock for its own update; a failed app is recorded under its own id
// and becomes a warning of the view, never the operation's failure.
ResultadoComando<Visao> Servico::atualizar_todos() {
  return operar_com_visao(
      *this, mutex_operacao_, Moldura{},
      [&](ContextoOperacao& ctx, std::optional<Trava>&) -> Resultado<std::vector<Aviso>> {
        std::vector<std::string> ids;
        for (const SituacaoApp& s : situacoes_dos_apps(ctx))
          if (s.pode_atualizar) ids.push_back(s.id);
        std::vector<Aviso> avisos;
        apps::atualizar_em_ordem(ctx, ids, [&](const std::string& id, const Erro& e) {
          registrar_falha("atualizar-todos", id, e);
          avisos.push_back(Aviso{id, std::string(codigo_do_erro(e))});
        });
        return avisos;
      });
}
ResultadoComando<std::pair<std::string, std::string>> Servico::ver_link(const std::string&,
                                                                        const std::string&) {
  return nao_disponivel();
}
ResultadoComando<void> Servico::abrir_link(const std::string&, const std::string&) {
  return nao_disponivel();
}
ResultadoComando<void> Servico::mostrar_pasta(const std::string&) { return nao_disponivel(); }
ResultadoComando<std::optional<LauncherPreparado>> Servico::preparar_troca() {
  return nao_disponivel();
}
ResultadoComando<bool> Servico::confirmar_troca(const std::string& versao, const std::string& token,
                                                const std::string& versao_atual) {
  auto r =
      launcher::confirmar_troca(operacao::pasta_estado(ambiente_), versao, token, versao_atual);
  if (!r.ok()) return expor_erro(std::move(r).erro());
  if (!*r) return false;
  // The old process sees the confirmation from here on and ends, so this launcher's rewrite
  // of the apps' shortcuts and entries is best effort: a failure must not end this one too.
  std::lock_guard exclusiva(mutex_operacao_);
  if (auto ctx = operacao::abrir_contexto(configuracao_, recursos()); ctx.ok()) {
    (void)operacao::carregar_catalogo_salvo(*ctx);
    apps::executar_migracoes(*ctx);
    apps::reescrever_integracoes(*ctx);
  }
  return true;
}
ResultadoComando<bool> Servico::verificar_troca_na_partida(const std::filesystem::path& exe,
                                                           const std::string& versao_atual) {
  auto r =
      launcher::verificar_troca_na_partida(exe, versao_atual, operacao::pasta_estado(ambiente_));
  if (!r.ok()) return expor_erro(std::move(r).erro());
  return *r;
}
ResultadoComando<std::string> Servico::preparar_launcher() { return nao_disponivel(); }
ResultadoComando<VerificacaoBandeja> Servico::verificar_para_bandeja() { return nao_disponivel(); }
ResultadoComando<void> Servico::abrir_pasta_do_registro() {
  auto r = launcher::abrir_pasta_do_registro(operacao::pasta_estado(ambiente_));
  if (!r.ok()) return expor_erro(std::move(r).erro());
  return {};
}
std::string Servico::texto_do_registro() {
  return launcher::texto_do_registro(operacao::pasta_estado(ambiente_), configuracao_.versao);
}
FimMini Servico::atualizar_e_abrir(const std::string&, std::chrono::milliseconds,
                                   const std::function<void(EstagioMini)>&) {
  return FimMini{FimMini::Falhou{"sistema", "", false}};
}

}  // namespace lirno::servico
