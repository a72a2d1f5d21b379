// Installing one app version, all or nothing.
//
// Nothing in the app's folder changes before the package is fully checked and unpacked in
// staging, and a version folder comes into being only by one rename of a complete staging
// folder. Before that rename, everything the later steps may change is read and kept: the
// record, "atual.json", the host manifest, and the shortcuts the install writes or removes.
// Only "not found" counts as "there was none": a file that exists but cannot be read now
// stops the install right there, since an undo would otherwise delete what it could not
// keep. A later failure undoes the steps that ran, from what was kept; the state file was
// not written yet, so the state in memory is simply put back to match it.
//
// Shortcuts point into a version folder (working folder, icon), so an update writes the
// link for the new version, and removes the one under the old display name when the app
// was renamed; the undo puts both links back byte for byte.
#include "nucleo/apps/instalacao_app.hpp"

#include <optional>
#include <vector>

#include "nucleo/apps/atalhos.hpp"
#include "nucleo/apps/diario.hpp"
#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/apps/pacote.hpp"
#include "nucleo/apps/pasta_do_app.hpp"
#include "nucleo/apps/rotinas.hpp"
#include "nucleo/apps/tipos_de_arquivo.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/trava.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/hex.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;
using operacao::Instalado;

namespace {

// A file's bytes as they are now, to put back on an undo; none only when it does not exist.
Resultado<std::optional<std::string>> guardar_arquivo(const fs::path& caminho) {
  auto r = pf::ler_arquivo(caminho);
  if (r.ok()) return std::optional<std::string>(std::move(*r));
  if (pf::codigo::ausente(r.erro().codigo_windows)) return std::optional<std::string>();
  return erro_de_io(r.erro());
}

// Puts a file back: its kept bytes, or no file. Failures are ignored (an undo goes on).
void restaurar_arquivo(const fs::path& caminho, const std::optional<std::string>& bytes) {
  if (bytes) {
    (void)escrever_atomico(caminho, *bytes);
  } else {
    (void)pf::remover_arquivo(caminho);
  }
}

struct ArquivoGuardado {
  fs::path caminho;
  std::optional<std::string> bytes;
};

// What the install may change, as it was before.
struct Antes {
  std::optional<Instalado> registro;
  ArquivoGuardado atual;
  std::optional<ArquivoGuardado> manifesto;  // components only
  std::vector<ArquivoGuardado> atalhos;      // the links the install writes or removes
};

// The steps in their order: the undo looks at how far the install came.
enum Passo : int {
  kNenhum,
  kPastaVersoes,
  kRenomear,
  kAtual,
  kHost,
  kAtalho,
  kRegistro,
  kIntegracoes,
  kSalvar,
};

// Everything the undo needs, in this process or, from the journal, in the next holder of
// the lock.
struct Desfazer {
  std::string id;
  bool componente = false;
  std::string executavel;
  fs::path pasta_versao;
  fs::path preparo;
  Antes antes;
};

enum class Onde : std::uint8_t {
  Aqui,     // this process knows how far it came
  Retomada  // a dead process's install: every step may have run
};

// Undoes the steps that began, every failure ignored; the state is not saved. Each step
// is safe to repeat from the journal alone, since a replay may itself be killed and run
// again: the version folder goes last, as its file-type list is what a repeated undo reads
// to find the registrations it has to remove.
void desfazer(operacao::ContextoOperacao& ctx, const Desfazer& d, int feito, bool no_lugar,
              Onde onde) {
  const Ambiente& a = ctx.ambiente();
  // The types the new version registered, read while its folder is still there.
  std::vector<TipoArquivo> tipos;
  if (feito >= kIntegracoes && !d.componente) tipos = ler_tipos_de_arquivo(d.pasta_versao);
  if (onde == Onde::Retomada || !no_lugar) descartar_preparo(a, d.preparo);
  if (feito >= kAtual) restaurar_arquivo(d.antes.atual.caminho, d.antes.atual.bytes);
  if (feito >= kHost && d.antes.manifesto) {
    if (d.antes.manifesto->bytes) {
      restaurar_arquivo(d.antes.manifesto->caminho, d.antes.manifesto->bytes);
    } else {
      (void)remover_registro_nm(ctx.registro, d.antes.manifesto->caminho);
      (void)pf::remover_arquivo(d.antes.manifesto->caminho);
    }
  }
  if (feito >= kAtalho)
    for (const ArquivoGuardado& atalho : d.antes.atalhos)
      restaurar_arquivo(atalho.caminho, atalho.bytes);
  if (feito >= kRegistro) {
    if (d.antes.registro) {
      ctx.estado.instalados[d.id] = *d.antes.registro;
    } else {
      ctx.estado.instalados.erase(d.id);
    }
  }
  if (feito >= kIntegracoes) {
    // A registration cut short is not all found by the ordinary removal.
    if (!tipos.empty())
      apagar_registracao(ctx.registro, a.marca, d.id,
                         operacao::executavel_na_versao(d.pasta_versao, d.executavel), tipos,
                         executaveis_de_outros_apps(ctx.estado.instalados, d.id));
    if (d.antes.registro) {
      registrar_integracoes(ctx, d.id);
    } else {
      remover_registro_do_app(ctx, d.id);
    }
  }
  if (onde == Onde::Retomada) {
    // Never the installed or the previous version: the install refuses to start over those.
    const auto it = ctx.estado.instalados.find(d.id);
    const fs::path nome = d.pasta_versao.filename();
    const bool guardada = it != ctx.estado.instalados.end() &&
                          (it->second.versao == nome.string() ||
                           (it->second.anterior && it->second.anterior->versao == nome.string()));
    if (!guardada) (void)remover_pasta_do_app(a, d.id, d.pasta_versao);
  } else if (no_lugar) {
    (void)remover_pasta_do_app(a, d.id, d.pasta_versao);
  }
}

ArquivoGuardado do_diario(const ArquivoDoDiario& a) {
  ArquivoGuardado g{fs::path(a.caminho), std::nullopt};
  if (a.hex) g.bytes = bytes_de_hex(*a.hex);
  return g;
}

// The steps after the preparation, each undone from what `Antes` kept.
class Instalacao {
 public:
  Instalacao(operacao::ContextoOperacao& ctx, const catalogo::App& app, std::string executavel,
             PacotePreparado preparado)
      : ctx_(ctx),
        a_(ctx.ambiente()),
        app_(app),
        sha256_executavel_(std::move(preparado.sha256_executavel)) {
    d_.id = app.id;
    d_.componente = catalogo::eh_componente(app);
    d_.executavel = std::move(executavel);
    d_.pasta_versao = operacao::pasta_da_versao(a_, app.id, app.versao);
    d_.preparo = std::move(preparado.pasta);
  }

  // Keeps what the later steps may change, and writes it to the journal. Fails, with the
  // staging folder removed, when any of it exists but cannot be read or the journal cannot
  // be written.
  Resultado<void> guardar() {
    auto r = guardar_tudo();
    if (r.ok()) r = abrir_diario(a_, diario());
    if (!r.ok()) descartar_preparo(a_, d_.preparo);
    return r;
  }

  // Puts the prepared package in place with everything that goes with it, or nothing.
  Resultado<void> executar(std::set<std::string> motivos) {
    auto r = passos(std::move(motivos));
    if (!r.ok()) desfazer(ctx_, d_, feito_, no_lugar_, Onde::Aqui);
    fechar_diario(a_);
    if (!r.ok()) return r;
    if (d_.componente) limpar_versoes_antigas(ctx_, app_.id);
    return {};
  }

 private:
  Resultado<void> guardar_tudo() {
    Antes& antes = d_.antes;
    if (auto it = ctx_.estado.instalados.find(app_.id); it != ctx_.estado.instalados.end())
      antes.registro = it->second;
    antes.atual.caminho = caminho_atual(a_, app_.id);
    auto atual = guardar_arquivo(antes.atual.caminho);
    if (!atual.ok()) return std::move(atual).erro();
    antes.atual.bytes = std::move(*atual);
    if (d_.componente) {
      ArquivoGuardado m{caminho_manifesto_nm(a_, app_.id), std::nullopt};
      auto bytes = guardar_arquivo(m.caminho);
      if (!bytes.ok()) return std::move(bytes).erro();
      m.bytes = std::move(*bytes);
      antes.manifesto = std::move(m);
    }
    std::vector<std::string> nomes;
    if (app_.atalho) nomes.push_back(app_.nome);
    if (renomeado()) nomes.push_back(antes.registro->nome);
    for (const std::string& nome : nomes) {
      // A name the link rule refuses is never written or removed: nothing to keep.
      auto caminho = caminho_do_atalho(a_.pasta_atalhos, nome);
      if (!caminho.ok()) continue;
      auto bytes = guardar_arquivo(*caminho);
      if (!bytes.ok()) return std::move(bytes).erro();
      antes.atalhos.push_back({*caminho, std::move(*bytes)});
    }
    return {};
  }

  Diario diario() const {
    Diario j;
    j.tipo = TipoDiario::Instalacao;
    j.id = d_.id;
    j.versao = app_.versao;
    j.sha256_executavel = sha256_executavel_;
    j.executavel = d_.executavel;
    j.componente = d_.componente;
    j.preparo = d_.preparo.string();
    j.arquivos.push_back(arquivo_do_diario(d_.antes.atual.caminho, d_.antes.atual.bytes));
    if (d_.antes.manifesto)
      j.arquivos.push_back(
          arquivo_do_diario(d_.antes.manifesto->caminho, d_.antes.manifesto->bytes));
    for (const ArquivoGuardado& atalho : d_.antes.atalhos)
      j.arquivos.push_back(arquivo_do_diario(atalho.caminho, atalho.bytes));
    return j;
  }

  // An update under a new display name: the old name's link would be left pointing into a
  // version folder that the clean-up removes.
  bool renomeado() const { return d_.antes.registro && d_.antes.registro->nome != app_.nome; }

  Resultado<void> passos(std::set<std::string> motivos) {
    const fs::path versoes = operacao::pasta_do_app(a_, app_.id) / "versoes";
    feito_ = kPastaVersoes;
    if (auto r = pf::criar_pastas(versoes); !r.ok()) return erro_de_io(r.erro());
    feito_ = kRenomear;
    if (auto r = renomear_com_espera(d_.preparo, d_.pasta_versao); !r.ok())
      return erro_de_io(r.erro());
    no_lugar_ = true;
    feito_ = kAtual;
    if (auto r =
            escrever_atomico(d_.antes.atual.caminho, texto_atual(app_.versao, sha256_executavel_));
        !r.ok())
      return r;
    feito_ = kHost;
    if (d_.componente)
      if (auto r = registrar_nm(ctx_.registro, ctx_.configuracao, a_, app_, d_.pasta_versao);
          !r.ok())
        return r;
    feito_ = kAtalho;
    if (renomeado()) (void)remover_atalho_do_app(a_.pasta_atalhos, d_.antes.registro->nome);
    if (app_.atalho)
      if (auto r =
              criar_atalho_do_app(a_.pasta_atalhos, app_.id, app_.nome,
                                  operacao::executavel_na_versao(d_.pasta_versao, d_.executavel));
          !r.ok())
        return r;
    feito_ = kRegistro;
    ctx_.estado.instalados[app_.id] = novo_registro(std::move(motivos));
    feito_ = kIntegracoes;
    registrar_integracoes(ctx_, app_.id);
    feito_ = kSalvar;
    return operacao::salvar_estado(operacao::pasta_estado(a_), ctx_.estado);
  }

  Instalado novo_registro(std::set<std::string> motivos) const {
    Instalado n;
    n.versao = app_.versao;
    n.sha256_executavel = sha256_executavel_;
    n.executavel = d_.executavel;
    n.abre = !d_.componente;
    n.registro_nm = d_.componente;
    n.nome = app_.nome;
    n.motivos = std::move(motivos);
    if (d_.antes.registro)
      n.anterior = operacao::AnteriorInstalada{d_.antes.registro->versao,
                                               d_.antes.registro->sha256_executavel};
    n.saudavel = d_.componente;
    n.desabilitado = false;
    return n;
  }

  operacao::ContextoOperacao& ctx_;
  const Ambiente& a_;
  const catalogo::App& app_;
  std::string sha256_executavel_;
  Desfazer d_;
  int feito_ = kNenhum;
  bool no_lugar_ = false;  // the staging folder became the version folder
};

}  // namespace

fs::path caminho_atual(const Ambiente& ambiente, std::string_view id) {
  return operacao::pasta_do_app(ambiente, id) / std::string(kArquivoAtual);
}

std::string texto_atual(std::string_view versao, std::string_view sha256_executavel) {
  // A version holds only digits and dots, a digest only hex digits: nothing to escape.
  return "{\"versao\":\"" + std::string(versao) + "\",\"sha256_executavel\":\"" +
         std::string(sha256_executavel) + "\"}";
}

EntradaDesinstalar entrada_do_instalado(const Ambiente& ambiente, std::string_view id,
                                        const Instalado& instalado) {
  const fs::path pasta = operacao::pasta_da_versao(ambiente, id, instalado.versao);
  return EntradaDesinstalar{std::string(id), instalado.nome, instalado.versao,
                            operacao::executavel_na_versao(pasta, instalado.executavel), pasta};
}

void registrar_integracoes(operacao::ContextoOperacao& ctx, std::string_view id) {
  const auto it = ctx.estado.instalados.find(std::string(id));
  if (it == ctx.estado.instalados.end()) return;
  (void)registrar_desinstalacao(ctx.registro, ctx.ambiente(),
                                entrada_do_instalado(ctx.ambiente(), id, it->second));
  aplicar_associacoes(ctx, id);
}

Resultado<void> reescrever_atalho(operacao::ContextoOperacao& ctx, const catalogo::App& app) {
  const auto it = ctx.estado.instalados.find(app.id);
  if (it == ctx.estado.instalados.end() || !app.atalho || !it->second.abre) return {};
  const Instalado& i = it->second;
  const fs::path pasta = operacao::pasta_da_versao(ctx.ambiente(), app.id, i.versao);
  return criar_atalho_do_app(ctx.ambiente().pasta_atalhos, app.id, i.nome,
                             operacao::executavel_na_versao(pasta, i.executavel));
}

void retomar_instalacao(operacao::ContextoOperacao& ctx, const Diario& diario) {
  const auto it = ctx.estado.instalados.find(diario.id);
  if (it != ctx.estado.instalados.end() && it->second.versao == diario.versao &&
      it->second.sha256_executavel == diario.sha256_executavel)
    return;  // the state was saved: the install is complete
  const Ambiente& a = ctx.ambiente();
  Desfazer d;
  d.id = diario.id;
  d.componente = diario.componente;
  d.executavel = diario.executavel;
  d.pasta_versao = operacao::pasta_da_versao(a, diario.id, diario.versao);
  d.preparo = diario.preparo;
  // Not saved: the record on disk is the one from before the install.
  if (it != ctx.estado.instalados.end()) d.antes.registro = it->second;
  const fs::path atual = caminho_atual(a, diario.id);
  const fs::path manifesto = caminho_manifesto_nm(a, diario.id);
  d.antes.atual.caminho = atual;
  for (const ArquivoDoDiario& arquivo : diario.arquivos) {
    ArquivoGuardado g = do_diario(arquivo);
    if (g.caminho == atual) {
      d.antes.atual = std::move(g);
    } else if (diario.componente && g.caminho == manifesto) {
      d.antes.manifesto = std::move(g);
    } else {
      d.antes.atalhos.push_back(std::move(g));
    }
  }
  desfazer(ctx, d, kSalvar, true, Onde::Retomada);
}

Resultado<void> instalar_versao(operacao::ContextoOperacao& ctx, const catalogo::App& app,
                                std::set<std::string> motivos) {
  const Ambiente& a = ctx.ambiente();
  if (catalogo::eh_componente(app) && origem_indisponivel(ctx.configuracao.origens_nm, app))
    return Erro(TipoErro::OrigemIndisponivel);
  if (auto r = conferir_registro_nm(ctx.registro, a, app); !r.ok()) return r;
  const auto pacote = app.plataformas.find(ctx.configuracao.plataforma);
  if (pacote == app.plataformas.end()) return Erro(TipoErro::AppDesconhecido, app.id);

  const fs::path pasta_versao = operacao::pasta_da_versao(a, app.id, app.versao);
  if (auto tipo = pf::tipo_da_entrada(pasta_versao); tipo.ok()) {
    const auto it = ctx.estado.instalados.find(app.id);
    if (it != ctx.estado.instalados.end() &&
        (it->second.versao == app.versao ||
         (it->second.anterior && it->second.anterior->versao == app.versao)))
      return Erro(TipoErro::Sistema, std::string(kTextoVersaoExiste));
    if (auto r = remover_pasta_do_app(a, app.id, pasta_versao); !r.ok()) return r;
  } else if (!pf::codigo::ausente(tipo.erro().codigo_windows)) {
    return erro_de_io(tipo.erro());
  }

  std::string executavel = operacao::executavel_do_pacote(ctx.configuracao.plataforma, app);
  auto preparado =
      preparar_pacote(ctx, app.id, app.versao, executavel, pacote->second, app.chave_publica);
  if (!preparado.ok()) return std::move(preparado).erro();

  Instalacao instalacao(ctx, app, std::move(executavel), std::move(*preparado));
  if (auto r = instalacao.guardar(); !r.ok()) return r;
  return instalacao.executar(std::move(motivos));
}

Resultado<void> atualizar_app(operacao::ContextoOperacao& ctx, std::string_view id) {
  auto trava = tomar_trava(ctx);
  if (!trava.ok()) return std::move(trava).erro();
  if (auto c = operacao::catalogo_utilizavel(ctx); !c.ok()) return std::move(c).erro();
  const catalogo::App* app = operacao::buscar_app(ctx, id);
  if (!app) return Erro(TipoErro::AppDesconhecido, std::string(id));
  if (app->modo == catalogo::ModoApp::Adotar) return Erro(TipoErro::NaoInstalaPeloLauncher);
  const auto it = ctx.estado.instalados.find(std::string(id));
  if (it == ctx.estado.instalados.end()) return Erro(TipoErro::AppDesconhecido, std::string(id));
  auto do_catalogo = exigir_versao(app->versao);
  if (!do_catalogo.ok()) return std::move(do_catalogo).erro();
  auto instalada = exigir_versao(it->second.versao);
  if (!instalada.ok()) return std::move(instalada).erro();
  if (!(*do_catalogo > *instalada)) return Erro(TipoErro::SemVersaoNova);
  if (!catalogo::eh_componente(*app) && pasta_em_uso(operacao::pasta_do_app(ctx.ambiente(), id)))
    return Erro(TipoErro::EmUso);
  return instalar_versao(ctx, *app, it->second.motivos);
}

}  // namespace lirno::apps
