// The journal of an app operation: written before its first change, read by the next
// holder of the operation lock (see diario.hpp).
#include "nucleo/apps/diario.hpp"

#include "nucleo/apps/desinstalacao.hpp"
#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/apps/operacoes_instalacao.hpp"
#include "nucleo/apps/pacote.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/json/escrita.hpp"
#include "nucleo/json/leitura.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/falhas.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/hex.hpp"
#include "plataforma/processo_atual.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::json {

template <>
struct ValoresEnum<apps::TipoDiario> {
  static constexpr std::array<std::string_view, 5> nomes = {"instalacao", "reparo", "retorno",
                                                            "remocao", "requisitos"};
};

template <>
struct DescricaoRegistro<apps::ArquivoDoDiario> {
  using R = apps::ArquivoDoDiario;
  static constexpr std::string_view nome = "ArquivoDoDiario";
  static constexpr auto campos = std::tuple{
      obrigatorio("caminho", &R::caminho),
      opcional("hex", &R::hex),
  };
};

template <>
struct DescricaoRegistro<apps::Diario> {
  using R = apps::Diario;
  static constexpr std::string_view nome = "Diario";
  static constexpr auto campos = std::tuple{
      obrigatorio("tipo", &R::tipo),
      obrigatorio("id", &R::id),
      padrao("versao", &R::versao),
      padrao("sha256_executavel", &R::sha256_executavel),
      padrao("executavel", &R::executavel),
      padrao("componente", &R::componente),
      padrao("preparo", &R::preparo),
      padrao("afastada", &R::afastada),
      padrao("arquivos", &R::arquivos),
      padrao("remover", &R::remover),
      padrao("motivo", &R::motivo),
  };
};

}  // namespace lirno::json

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

constexpr json::OpcoesLeitura kOpcoes{json::ChavesDesconhecidas::Ignorar, TipoErro::Sistema};
// New names tried for what stands at the journal's name, each with a fresh counter value.
constexpr int kTentativasDeAfastar = 3;

// The return to the previous version changes "atual.json", the Uninstall entry and the
// shortcut before its state save; unsaved, all three describe the record again.
void retomar_retorno(operacao::ContextoOperacao& ctx, const Diario& d) {
  const auto it = ctx.estado.instalados.find(d.id);
  if (it == ctx.estado.instalados.end()) return;
  if (it->second.versao == d.versao && it->second.sha256_executavel == d.sha256_executavel)
    return;  // saved: done
  for (const ArquivoDoDiario& a : d.arquivos) restaurar_do_diario(a);
  registrar_integracoes(ctx, d.id);
  if (const catalogo::App* app = operacao::buscar_app(ctx, d.id))
    (void)reescrever_atalho(ctx, *app);
}

// Whether the entry is a link; what cannot be examined is not one.
bool eh_link(const fs::path& caminho) {
  auto tipo = pf::tipo_da_entrada(caminho);
  return tipo.ok() && *tipo == pf::TipoEntrada::Link;
}

// The journal names only what an operation of the app `id` touches, by the names this
// program gives them: a version text, the app's own folder and its shortcuts, a staging
// folder "p-…", the version's set-aside folder "reparo-<versao>-…", and kept bytes that
// read back. None of it lies through a link: the replay would act on the link's target.
// Anything else was not written by an operation of ours, and is set aside whole.
bool plausivel(const Ambiente& a, const Diario& d) {
  if (!catalogo::id_valido(d.id)) return false;
  for (const std::string& id : d.remover)
    if (!catalogo::id_valido(id)) return false;
  // The reason a replay takes from every record is only ever the one naming the app.
  if (!d.motivo.empty() && d.motivo != motivo_requer(d.id)) return false;
  if (d.tipo == TipoDiario::Requisitos && d.motivo.empty()) return false;
  const fs::path app = operacao::pasta_do_app(a, d.id);
  const bool de_versao = d.tipo == TipoDiario::Instalacao || d.tipo == TipoDiario::Reparo ||
                         d.tipo == TipoDiario::Retorno;
  if (de_versao && (!ler_versao(d.versao) || eh_link(app) || eh_link(app / "versoes")))
    return false;
  for (const ArquivoDoDiario& arquivo : d.arquivos) {
    const fs::path pai = fs::path(arquivo.caminho).parent_path();
    if ((pai != app && pai != a.pasta_atalhos) || eh_link(pai)) return false;
    if (arquivo.hex && !bytes_de_hex(*arquivo.hex)) return false;
  }
  if (const fs::path preparo(d.preparo);
      !d.preparo.empty() && (preparo.parent_path() != operacao::pasta_preparo(a) ||
                             !dono_do_preparo(preparo.filename().string())))
    return false;
  const fs::path afastada(d.afastada);
  return d.afastada.empty() || (afastada.parent_path() == app / "versoes" &&
                                versao_afastada(afastada.filename().string()) == d.versao);
}

// Whatever stands at the journal's name and cannot be read as one (a folder, a link, a
// FIFO, a file over the read limit) goes aside under a new name beside it, noted in the
// failure log: left in place, it would fail the journal of every later operation.
void afastar(operacao::ContextoOperacao& ctx, const fs::path& caminho) {
  const Ambiente& a = ctx.ambiente();
  for (int vez = 0; vez < kTentativasDeAfastar; ++vez) {
    fs::path novo = caminho;
    novo += ".ilegivel-" + std::to_string(pf::id_deste_processo()) + "-" +
            std::to_string(pf::agora_ns()) + "-" + std::to_string(contador_de_nomes.fetch_add(1));
    if (pf::tipo_da_entrada(novo).ok()) continue;  // taken: never replaced
    if (!pf::renomear(caminho, novo).ok()) return;
    operacao::anotar_falha(
        operacao::pasta_estado(a), agora_unix(a.relogio_fixo), ctx.configuracao.versao, "retomar",
        "",
        Erro(TipoErro::Sistema,
             caminho.filename().string() + " ilegível, afastado para " + novo.string()));
    return;
  }
}

}  // namespace

fs::path caminho_diario(const Ambiente& ambiente) {
  return operacao::pasta_estado(ambiente) / std::string(kArquivoDiario);
}

fs::path caminho_diario_requisitos(const Ambiente& ambiente) {
  return operacao::pasta_estado(ambiente) / std::string(kArquivoDiarioRequisitos);
}

Resultado<void> abrir_diario(const Ambiente& ambiente, const Diario& diario) {
  std::string bytes;
  try {
    bytes =
        json::para_json(diario).dump(-1, ' ', false, json::JsonOrdenado::error_handler_t::replace);
  } catch (const std::exception& e) {
    return Erro(TipoErro::Sistema, e.what());
  }
  return escrever_atomico(diario.tipo == TipoDiario::Requisitos
                              ? caminho_diario_requisitos(ambiente)
                              : caminho_diario(ambiente),
                          bytes);
}

namespace {

void remover_diario(const fs::path& caminho) noexcept {
  try {
    (void)pf::remover_arquivo(caminho);
  } catch (...) {
  }
}

}  // namespace

void fechar_diario(const Ambiente& ambiente) noexcept { remover_diario(caminho_diario(ambiente)); }

void fechar_diario_requisitos(const Ambiente& ambiente) noexcept {
  remover_diario(caminho_diario_requisitos(ambiente));
}

namespace {

// Finishes the operation of the journal at `caminho`, when there is one. False when it had
// to stay for the next holder of the lock (a failure to read it that may pass).
bool retomar_arquivo(operacao::ContextoOperacao& ctx, const fs::path& caminho, bool requisitos) {
  const Ambiente& a = ctx.ambiente();
  // The entry's type first, without following a link: a FIFO is never opened.
  auto tipo = pf::tipo_da_entrada(caminho);
  if (!tipo.ok()) return true;  // none: the last holder ended cleanly
  if (*tipo != pf::TipoEntrada::Arquivo) {
    afastar(ctx, caminho);
    return true;
  }
  auto bytes = pf::ler_arquivo(caminho);
  if (!bytes.ok()) {
    // Too large, or no longer a plain file. Any other failure may pass: the journal stays
    // for the next holder of the lock.
    const std::uint32_t c = bytes.erro().codigo_windows;
    if (c != pf::codigo::kArquivoGrandeDemais && c != pf::codigo::kArquivoInacessivel) return false;
    afastar(ctx, caminho);
    return true;
  }
  // A journal that does not parse was cut by the writer's death before its rename: the
  // operation had not begun. Each file holds its own kind of journal.
  if (auto d = json::ler_json<Diario>(*bytes, kOpcoes);
      d.ok() && plausivel(a, *d) && (d->tipo == TipoDiario::Requisitos) == requisitos) {
    switch (d->tipo) {
      case TipoDiario::Instalacao: retomar_instalacao(ctx, *d); break;
      case TipoDiario::Reparo: retomar_reparo(ctx, *d); break;
      case TipoDiario::Retorno: retomar_retorno(ctx, *d); break;
      case TipoDiario::Remocao: retomar_remocao(ctx, *d); break;
      case TipoDiario::Requisitos: retomar_requisitos(ctx, *d); break;
    }
  }
  remover_diario(caminho);
  return true;
}

}  // namespace

void retomar_diario(operacao::ContextoOperacao& ctx) {
  const Ambiente& a = ctx.ambiente();
  // The single install inside an install with requirements ends first: only then does the
  // state say whether the app was saved.
  if (retomar_arquivo(ctx, caminho_diario(a), false))
    (void)retomar_arquivo(ctx, caminho_diario_requisitos(a), true);
}

Resultado<operacao::Trava> tomar_trava(operacao::ContextoOperacao& ctx) {
  auto trava = operacao::Trava::tomar(operacao::pasta_estado(ctx.ambiente()),
                                      ctx.configuracao.espera_trava_ms, ctx.estado, ctx.recuperado);
  if (trava.ok()) retomar_diario(ctx);
  return trava;
}

ArquivoDoDiario arquivo_do_diario(const fs::path& caminho,
                                  const std::optional<std::string>& bytes) {
  ArquivoDoDiario a{caminho.string(), std::nullopt};
  if (bytes) a.hex = para_hex(*bytes);
  return a;
}

void guardar_no_diario(Diario& diario, const fs::path& caminho) {
  auto bytes = pf::ler_arquivo(caminho);
  if (bytes.ok()) {
    diario.arquivos.push_back(arquivo_do_diario(caminho, *bytes));
  } else if (pf::codigo::ausente(bytes.erro().codigo_windows)) {
    diario.arquivos.push_back(arquivo_do_diario(caminho, std::nullopt));
  }
}

void restaurar_do_diario(const ArquivoDoDiario& arquivo) {
  const fs::path caminho(arquivo.caminho);
  if (!arquivo.hex) {
    (void)pf::remover_arquivo(caminho);
    return;
  }
  if (auto bytes = bytes_de_hex(*arquivo.hex)) (void)escrever_atomico(caminho, *bytes);
}

}  // namespace lirno::apps
