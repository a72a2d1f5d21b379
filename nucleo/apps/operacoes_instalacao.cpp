// Installing an app with its required components, updating apps in turn, and repairing.
//
// Install reasons say why a record exists: "direto" when the user asked for it, and
// "requer:<app>" while an installed app needs the component. An install that fails halfway
// must therefore leave no reason naming the app it did not install: the components it
// installed go away again, and every component it touched loses that reason, even one
// whose removal failed (a record without reasons is removed by the next uninstall of it).
//
// A repair replaces a version folder that exists with a freshly checked one. The old folder
// is first renamed aside inside "versoes", never deleted before the new one is in place:
// when the rename of the staging folder fails, the old folder goes back under its name, so
// an app never ends up without the files of the version its record names. The old copy
// is deleted afterwards as best effort; a leftover is not a version name, so the next
// cleaning of old versions removes it.
#include "nucleo/apps/operacoes_instalacao.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/apps/pacote.hpp"
#include "nucleo/apps/pasta_do_app.hpp"
#include "nucleo/apps/remover_instalado.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/decimal.hpp"
#include "plataforma/processo_atual.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;
using operacao::ContextoOperacao;

namespace {

constexpr std::string_view kPrefixoAfastada = "reparo-";

Resultado<void> salvar(ContextoOperacao& ctx) {
  return operacao::salvar_estado(operacao::pasta_estado(ctx.ambiente()), ctx.estado);
}

// The roll-back of an install with requirements, from what its journal names: the
// requirements that had no record when the call began and have one now, with the reason
// naming the app, were installed by it (the lock was held), and go again in that order;
// then no record keeps the reason naming the app. Every failure is ignored: a live caller
// answers with the install's own error. Safe to repeat, so a roll-back cut short is
// finished by the next holder of the lock.
void reverter_requisitos(ContextoOperacao& ctx, const Diario& d) {
  for (const std::string& id : d.remover)
    if (auto it = ctx.estado.instalados.find(id);
        it != ctx.estado.instalados.end() && it->second.motivos.contains(d.motivo))
      (void)remover_instalado(ctx, id);
  // Also a newly installed one whose removal failed: it must not wait for an uninstall of
  // an app that is not there.
  for (auto& [_, instalado] : ctx.estado.instalados) instalado.motivos.erase(d.motivo);
  (void)salvar(ctx);
}

// The install of the requirements and the app. Before the first requirement is installed,
// a journal says which ones this call may install, and it stays open until the app's state
// is saved or the roll-back is done: each requirement's install saves the state on its own.
class InstalacaoComRequisitos {
 public:
  InstalacaoComRequisitos(ContextoOperacao& ctx, const catalogo::App& app) : ctx_(ctx), app_(app) {
    diario_.tipo = TipoDiario::Requisitos;
    diario_.id = app.id;
    diario_.motivo = motivo_requer(app.id);
    for (const std::string& req : app.requer)
      if (!ctx.estado.instalados.contains(req) &&
          std::find(diario_.remover.begin(), diario_.remover.end(), req) == diario_.remover.end())
        diario_.remover.push_back(req);
  }

  Resultado<void> executar() {
    const bool diario = !diario_.remover.empty();
    if (diario)
      if (auto r = abrir_diario(ctx_.ambiente(), diario_); !r.ok()) return r;
    auto r = requisitos();
    if (r.ok()) r = instalar_versao(ctx_, app_, {std::string(kMotivoDireto)});
    if (!r.ok()) reverter_requisitos(ctx_, diario_);
    if (diario) fechar_diario_requisitos(ctx_.ambiente());
    return r;
  }

 private:
  Resultado<void> requisitos() {
    for (const std::string& req : app_.requer) {
      const catalogo::App* c = operacao::buscar_app(ctx_, req);
      if (!c) return Erro(TipoErro::AppDesconhecido, req);
      if (auto it = ctx_.estado.instalados.find(req); it != ctx_.estado.instalados.end()) {
        // Saved with the app's own record.
        it->second.motivos.insert(diario_.motivo);
        continue;
      }
      if (auto r = instalar_versao(ctx_, *c, {diario_.motivo}); !r.ok()) return r;
    }
    return {};
  }

  ContextoOperacao& ctx_;
  const catalogo::App& app_;
  Diario diario_;
};

// The version folder's new content put in place, the old one kept aside until then.
class TrocaDaPasta {
 public:
  TrocaDaPasta(ContextoOperacao& ctx, std::string id, fs::path alvo, fs::path preparo,
               fs::path afastada)
      : ctx_(ctx),
        id_(std::move(id)),
        alvo_(std::move(alvo)),
        preparo_(std::move(preparo)),
        afastada_(std::move(afastada)) {}

  // On failure the staging folder is gone and the old folder is back under its name.
  Resultado<void> executar() {
    auto r = trocar();
    if (!r.ok()) {
      if (antiga_) (void)renomear_com_espera(*antiga_, alvo_);
      descartar_preparo(ctx_.ambiente(), preparo_);
      return r;
    }
    if (antiga_) (void)remover_pasta_do_app(ctx_.ambiente(), id_, *antiga_);
    return {};
  }

 private:
  Resultado<void> trocar() {
    const Ambiente& a = ctx_.ambiente();
    auto tipo = pf::tipo_da_entrada(alvo_);
    if (!tipo.ok() && !pf::codigo::ausente(tipo.erro().codigo_windows))
      return erro_de_io(tipo.erro());
    if (tipo.ok()) {
      // The same refusal the removal of the folder would give; a link at the target is
      // moved aside as it is (never its target) and later removed alone.
      if (auto t = pf::tipo_da_entrada(operacao::pasta_do_app(a, id_));
          *tipo != pf::TipoEntrada::Link && t.ok() && *t == pf::TipoEntrada::Link)
        return Erro(TipoErro::Sistema, std::string(kTextoPastaDoAppLink));
      if (auto r = renomear_com_espera(alvo_, afastada_); !r.ok()) return erro_de_io(r.erro());
      antiga_ = afastada_;
    }
    if (auto r = pf::criar_pastas(alvo_.parent_path()); !r.ok()) return erro_de_io(r.erro());
    if (auto r = renomear_com_espera(preparo_, alvo_); !r.ok()) return erro_de_io(r.erro());
    return {};
  }

  ContextoOperacao& ctx_;
  std::string id_;
  fs::path alvo_;
  fs::path preparo_;
  fs::path afastada_;
  std::optional<fs::path> antiga_;
};

// Where a repair sets the old version folder aside, beside it.
fs::path caminho_afastado(const fs::path& alvo) {
  return alvo.parent_path() / nome_afastado(alvo.filename().string(), pf::id_deste_processo(),
                                            pf::contador_de_nomes.fetch_add(1));
}

bool existe(const fs::path& caminho) { return pf::tipo_da_entrada(caminho).ok(); }

// The repair's changes from the folder swap to the state save.
Resultado<void> trocar_versao(ContextoOperacao& ctx, const catalogo::App& app, const fs::path& alvo,
                              const PacotePreparado& preparado, const fs::path& afastada) {
  const Ambiente& a = ctx.ambiente();
  const std::string& id = app.id;
  if (auto r = TrocaDaPasta(ctx, id, alvo, preparado.pasta, afastada).executar(); !r.ok()) return r;
  if (auto r = escrever_atomico(caminho_atual(a, id),
                                texto_atual(app.versao, preparado.sha256_executavel));
      !r.ok())
    return r;
  operacao::Instalado& registro = ctx.estado.instalados.at(id);
  if (registro.registro_nm)
    if (auto r = registrar_nm(ctx.registro, ctx.configuracao, a, app, alvo); !r.ok()) return r;
  const operacao::Instalado antes = registro;
  registro.versao = app.versao;
  registro.sha256_executavel = preparado.sha256_executavel;
  registro.anterior.reset();
  registro.desabilitado = false;
  registro.saudavel = !registro.abre;
  registrar_integracoes(ctx, id);
  if (auto r = salvar(ctx); !r.ok()) {
    // The state file still names the former record: the Uninstall entry and associations
    // describe it again.
    registro = antes;
    registrar_integracoes(ctx, id);
    return r;
  }
  // The link points into the version folder; the cleaning below removes the former one.
  if (antes.versao != registro.versao) (void)reescrever_atalho(ctx, app);
  limpar_versoes_antigas(ctx, id);
  return {};
}

}  // namespace

std::string nome_afastado(std::string_view versao, std::uint32_t pid, std::uint64_t n) {
  return std::string(kPrefixoAfastada) + std::string(versao) + "-" + std::to_string(pid) + "-" +
         std::to_string(n);
}

std::optional<std::string_view> versao_afastada(std::string_view nome) {
  if (!nome.starts_with(kPrefixoAfastada)) return std::nullopt;
  nome.remove_prefix(kPrefixoAfastada.size());
  const std::size_t b = nome.rfind('-');
  if (b == std::string_view::npos || b == 0) return std::nullopt;
  const std::size_t a = nome.rfind('-', b - 1);
  if (a == std::string_view::npos) return std::nullopt;
  const std::string_view versao = nome.substr(0, a);
  if (!ler_versao(versao) || !numero_decimal<std::uint32_t>(nome.substr(a + 1, b - a - 1)) ||
      !numero_decimal<std::uint64_t>(nome.substr(b + 1)))
    return std::nullopt;
  return versao;
}

std::string motivo_requer(std::string_view id) {
  return std::string(kPrefixoMotivoRequer) + std::string(id);
}

Resultado<void> instalar_app(ContextoOperacao& ctx, std::string_view id,
                             const std::vector<std::string>& confirmou) {
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app) return Erro(TipoErro::AppDesconhecido, std::string(id));
  if (app->modo == catalogo::ModoApp::Adotar) return Erro(TipoErro::NaoInstalaPeloLauncher);
  if (auto it = ctx.estado.instalados.find(app->id); it != ctx.estado.instalados.end()) {
    if (!catalogo::eh_componente(*app) || it->second.motivos.contains(std::string(kMotivoDireto)))
      return Erro(TipoErro::SemVersaoNova);
    it->second.motivos.insert(std::string(kMotivoDireto));
    return salvar(ctx);
  }
  std::vector<std::string> faltam;
  for (const std::string& req : app->requer)
    if (!ctx.estado.instalados.contains(req) &&
        std::find(confirmou.begin(), confirmou.end(), req) == confirmou.end() &&
        std::find(faltam.begin(), faltam.end(), req) == faltam.end())
      faltam.push_back(req);
  if (!faltam.empty()) return Erro::confirmacao_necessaria(std::move(faltam));
  return InstalacaoComRequisitos(ctx, *app).executar();
}

void atualizar_em_ordem(ContextoOperacao& ctx, const std::vector<std::string>& ids,
                        const std::function<void(const std::string&, const Erro&)>& ao_falhar) {
  for (const std::string& id : ids)
    if (auto r = atualizar_app(ctx, id); !r.ok()) ao_falhar(id, r.erro());
}

Resultado<void> reparar_app(ContextoOperacao& ctx, std::string_view id_pedido) {
  const Ambiente& a = ctx.ambiente();
  const std::string id(id_pedido);
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app) return Erro(TipoErro::AppDesconhecido, id);
  if (app->modo == catalogo::ModoApp::Adotar) return Erro(TipoErro::NaoInstalaPeloLauncher);
  auto it = ctx.estado.instalados.find(id);
  if (it == ctx.estado.instalados.end()) return Erro(TipoErro::AppDesconhecido, id);
  auto do_catalogo = exigir_versao(app->versao);
  if (!do_catalogo.ok()) return std::move(do_catalogo).erro();
  auto instalada = exigir_versao(it->second.versao);
  if (!instalada.ok()) return std::move(instalada).erro();
  if (*do_catalogo < *instalada) return Erro(TipoErro::SemVersaoNova);
  const fs::path pasta_app = operacao::pasta_do_app(a, id);
  if (pasta_em_uso(pasta_app)) return Erro(TipoErro::EmUso);
  if (auto r = conferir_registro_nm(ctx.registro, a, *app); !r.ok()) return r;
  const fs::path alvo = operacao::pasta_da_versao(a, id, app->versao);
  const auto pacote = app->plataformas.find(ctx.configuracao.plataforma);
  if (pacote == app->plataformas.end()) return Erro(TipoErro::AppDesconhecido, id);
  const std::string executavel = operacao::executavel_do_pacote(ctx.configuracao.plataforma, *app);

  auto preparado =
      preparar_pacote(ctx, id, app->versao, executavel, pacote->second, app->chave_publica);
  if (!preparado.ok()) return std::move(preparado).erro();
  if (pasta_em_uso(pasta_app)) {
    descartar_preparo(a, preparado->pasta);
    return Erro(TipoErro::EmUso);
  }
  // What the next holder of the lock needs when this process dies before the state save.
  Diario diario;
  diario.tipo = TipoDiario::Reparo;
  diario.id = id;
  diario.versao = app->versao;
  diario.sha256_executavel = preparado->sha256_executavel;
  diario.preparo = preparado->pasta.string();
  diario.afastada = caminho_afastado(alvo).string();
  guardar_no_diario(diario, caminho_atual(a, id));
  if (it->second.registro_nm) guardar_no_diario(diario, caminho_manifesto_nm(a, id));
  if (auto r = abrir_diario(a, diario); !r.ok()) {
    descartar_preparo(a, preparado->pasta);
    return r;
  }
  auto r = trocar_versao(ctx, *app, alvo, *preparado, diario.afastada);
  fechar_diario(a);
  return r;
}

void retomar_requisitos(ContextoOperacao& ctx, const Diario& d) {
  if (!ctx.estado.instalados.contains(d.id)) reverter_requisitos(ctx, d);
}

void retomar_reparo(ContextoOperacao& ctx, const Diario& d) {
  const Ambiente& a = ctx.ambiente();
  descartar_preparo(a, d.preparo);
  const auto it = ctx.estado.instalados.find(d.id);
  const fs::path alvo = operacao::pasta_da_versao(a, d.id, d.versao);
  const fs::path afastada(d.afastada);
  if (it == ctx.estado.instalados.end()) return;
  const operacao::Instalado& registro = it->second;
  const bool salvo =
      registro.versao == d.versao && registro.sha256_executavel == d.sha256_executavel;
  if (registro.versao == d.versao) {
    // The record's own folder: the copy it names stays, whichever that is.
    if (!existe(alvo)) {
      if (existe(afastada)) (void)renomear_com_espera(afastada, alvo);
    } else if (!salvo && existe(afastada)) {
      if (remover_pasta_do_app(a, d.id, alvo).ok()) (void)renomear_com_espera(afastada, alvo);
    } else {
      (void)remover_pasta_do_app(a, d.id, afastada);
    }
  } else {
    // A newer version the state never took: the record's folder was not touched. The
    // previous version's folder is kept as well, as every install and clean-up keeps it.
    if (!registro.anterior || registro.anterior->versao != d.versao)
      (void)remover_pasta_do_app(a, d.id, alvo);
    if (existe(afastada)) (void)remover_pasta_do_app(a, d.id, afastada);
  }
  if (salvo) {
    (void)escrever_atomico(caminho_atual(a, d.id),
                           texto_atual(registro.versao, registro.sha256_executavel));
  } else {
    for (const ArquivoDoDiario& arquivo : d.arquivos) restaurar_do_diario(arquivo);
  }
  registrar_integracoes(ctx, d.id);
  if (const catalogo::App* app = operacao::buscar_app(ctx, d.id))
    (void)reescrever_atalho(ctx, *app);
}

}  // namespace lirno::apps
