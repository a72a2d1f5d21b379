// Opening an operation's context and the steps every operation shares.
#include "nucleo/operacao/contexto.hpp"

#include <array>

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"

namespace lirno::operacao {

namespace fs = std::filesystem;
using catalogo::Situacao;

// Only references to the resources are kept, so whatever they refer to must outlive the context.
ContextoOperacao::ContextoOperacao(Configuracao cfg, const RecursosOperacao& r)
    : configuracao(std::move(cfg)),
      ambiente_(r.ambiente),
      agente(r.agente),
      registro(r.registro),
      servico(r.servico) {}

catalogo::ContextoCatalogo ContextoOperacao::para_conferencia() {
  return catalogo::ContextoCatalogo{configuracao,
                                    adotaveis,
                                    estado.ultimo_numero,
                                    estado.catalogo_sha256,
                                    estado.relogio_ancora,
                                    estado.ultima_serie_cert,
                                    ambiente().relogio_fixo,
                                    campos_ignorados};
}

void ContextoOperacao::por_em_vigor(catalogo::CatalogoConferido c) {
  // A catalog counts as delegated when it came with a certificate serial, and
  // launcher_abaixo_do_minimo then never reports the launcher as below the minimum.
  delegado = c.serie_certificado.has_value();
  catalogo = std::move(c.catalogo);
  situacao = c.situacao;
}

Resultado<ContextoOperacao> abrir_contexto(Configuracao configuracao,
                                           const RecursosOperacao& recursos) {
  ContextoOperacao ctx(std::move(configuracao), recursos);
  // Only the ids of the configuration's adoptable apps are kept; the catalog checks work with this
  // list.
  for (const auto& [id, _] : ctx.configuracao.adotaveis) ctx.adotaveis.push_back(id);
  const Ambiente& a = recursos.ambiente;
  // The three folders are created before the state is read; a failure to create any of them stops
  // the opening.
  for (const fs::path& p : {pasta_estado(a), pasta_preparo(a), pasta_apps(a)})
    if (auto r = criar_pasta(p); !r.ok()) return erro_de_io(r.erro());
  // A damaged estado.json gives the default state and sets ctx.recuperado instead of failing.
  auto estado = carregar_estado(pasta_estado(a), ctx.recuperado);
  if (!estado.ok()) return std::move(estado).erro();
  ctx.estado = std::move(*estado);
  return ctx;
}

namespace {

// The four files of one saved set as read (in the order of kSufixosCatalogo); a file
// that cannot be read is absent.
using ArquivosDoCatalogo = std::array<std::optional<std::string>, kSufixosCatalogo.size()>;

// Slot i holds the file for kSufixosCatalogo[i], read under the in-force or the pending names as
// `nomes` chooses.
ArquivosDoCatalogo ler_arquivos(const Ambiente& a, NomesDoCatalogo nomes) {
  ArquivosDoCatalogo arquivos;
  for (std::size_t i = 0; i < kSufixosCatalogo.size(); ++i) {
    const fs::path caminho = nomes == NomesDoCatalogo::EmVigor
                                 ? caminho_catalogo_salvo(a, kSufixosCatalogo[i])
                                 : caminho_catalogo_pendente(a, kSufixosCatalogo[i]);
    // No saved file outgrows the catalog's own cap, the largest of the set.
    if (auto r = plataforma::ler_arquivo(caminho, catalogo::kTetoCatalogo); r.ok())
      arquivos[i] = std::move(*r);
  }
  return arquivos;
}

Resultado<catalogo::CatalogoConferido> conferir_arquivos(catalogo::ContextoCatalogo& cc,
                                                         const ArquivosDoCatalogo& a) {
  // The signature files are text: bytes that are not UTF-8 count as unreadable.
  auto texto = [&](std::size_t i) { return a[i] && utf8_valido(*a[i]); };
  // Slot 0 is the catalog bytes and slot 1 its signature text, and both are required; slots 2 and
  // 3 form the certificate pair.
  if (!a[0] || !texto(1)) return Erro(TipoErro::Rede, "sem catálogo guardado");
  std::optional<std::pair<std::string_view, std::string_view>> certificado;
  // A certificate whose companion text is missing or not UTF-8 is dropped, and the catalog is then
  // checked without one.
  if (a[2] && texto(3)) certificado.emplace(*a[2], *a[3]);
  return catalogo::conferir_catalogo(cc, *a[0], *a[1], certificado, true);
}

}  // namespace

Resultado<CatalogoSalvo> conferir_catalogo_salvo(const Ambiente& a,
                                                 catalogo::ContextoCatalogo& cc) {
  const ArquivosDoCatalogo em_vigor = ler_arquivos(a, NomesDoCatalogo::EmVigor);
  auto conferido = conferir_arquivos(cc, em_vigor);
  if (conferido.ok()) return CatalogoSalvo{std::move(*conferido), NomesDoCatalogo::EmVigor};

  // An acceptance stopped while it moved its files into place: each incoming file that
  // is still there stands over the in-force file it was about to replace. That set
  // counts only once the state records its catalog; before that, the acceptance had
  // not happened.
  ArquivosDoCatalogo sobrepostos = ler_arquivos(a, NomesDoCatalogo::Pendentes);
  bool algum_pendente = false;
  // For example, with pending files only for slots 0 and 1, those two come from the incoming set
  // and slots 2 and 3 from the in-force set.
  for (std::size_t i = 0; i < sobrepostos.size(); ++i) {
    if (sobrepostos[i]) {
      algum_pendente = true;
    } else {
      sobrepostos[i] = em_vigor[i];
    }
  }
  // The merged set is tried only when some pending file exists, it has a catalog, and that
  // catalog's SHA-256 equals the hash the state recorded; otherwise the in-force set's error is
  // returned.
  if (!algum_pendente || !sobrepostos[0] || cc.catalogo_sha256.empty() ||
      calcular_sha256(*sobrepostos[0]) != cc.catalogo_sha256)
    return std::move(conferido).erro();
  // A refusal here must not replace the ignored keys of the in-force set's refusal.
  std::vector<std::string> campos;
  // A copy of the check context with its own ignored-keys list, so a failed pending check leaves
  // cc.campos_ignorados as the in-force check left it.
  catalogo::ContextoCatalogo cc_pendente{
      cc.configuracao,   cc.adotaveis,         cc.ultimo_numero, cc.catalogo_sha256,
      cc.relogio_ancora, cc.ultima_serie_cert, cc.relogio_fixo,  campos};
  auto pendente = conferir_arquivos(cc_pendente, sobrepostos);
  // When the pending set also fails, the in-force set's error is reported, not the pending set's.
  if (!pendente.ok()) return std::move(conferido).erro();
  cc.campos_ignorados = std::move(campos);
  return CatalogoSalvo{std::move(*pendente), NomesDoCatalogo::Pendentes};
}

Resultado<Situacao> carregar_catalogo_salvo(ContextoOperacao& ctx) {
  auto cc = ctx.para_conferencia();
  auto salvo = conferir_catalogo_salvo(ctx.ambiente(), cc);
  if (!salvo.ok()) return std::move(salvo).erro();
  const Situacao s = salvo->conferido.situacao;
  // The situation is read before the move, because por_em_vigor takes the checked catalog by
  // value.
  ctx.por_em_vigor(std::move(salvo->conferido));
  return s;
}

std::optional<Situacao> situacao_do_catalogo(const ContextoOperacao& ctx) {
  if (!ctx.catalogo) return std::nullopt;
  // An anomaly recorded when the catalog was loaded stands for the whole operation, without
  // checking the clock again.
  if (ctx.situacao == Situacao::RelogioAnomalo) return Situacao::RelogioAnomalo;
  const std::uint64_t agora = agora_unix(ctx.ambiente().relogio_fixo);
  // The addition saturates instead of overflowing. The clock counts as anomalous when now plus one
  // day is still before the later of the build's minimum issue time and the recorded anchor: with
  // the anchor at T, now at T minus two days is anomalous, but T minus twelve hours is not.
  if (catalogo::somar_saturado(agora, catalogo::kUmDia) <
      std::max(ctx.configuracao.emitido_minimo, ctx.estado.relogio_ancora))
    return Situacao::RelogioAnomalo;
  if (agora > ctx.catalogo->valido_ate) return Situacao::Vencido;
  // A catalog numbered below the last one accepted counts as expired, even while it is still
  // within its validity.
  if (ctx.catalogo->numero < ctx.estado.ultimo_numero) return Situacao::Vencido;
  return Situacao::Valido;
}

bool launcher_abaixo_do_minimo(const ContextoOperacao& ctx) {
  // With a delegated catalog, or no catalog at all, the launcher is never held below the minimum.
  if (ctx.delegado || !ctx.catalogo) return false;
  const auto atual = ler_versao(ctx.configuracao.versao);
  // An unreadable running version counts as below the minimum; an unreadable minimum, or no
  // launcher entry, counts as met.
  if (!atual) return true;
  if (!ctx.catalogo->launcher) return false;
  const auto minima = ler_versao(ctx.catalogo->launcher->versao_minima);
  if (!minima) return false;
  return *atual < *minima;
}

// The checks run in order (presence, expiry, clock, launcher minimum), and the first one that
// fails sets the error.
Resultado<const catalogo::Catalogo*> catalogo_utilizavel(const ContextoOperacao& ctx) {
  const auto s = situacao_do_catalogo(ctx);
  if (!s || !ctx.catalogo) return Erro::sem_catalogo();
  if (*s == Situacao::Vencido) return Erro::catalogo_vencido();
  if (*s == Situacao::RelogioAnomalo) return Erro(TipoErro::RelogioAnomalo);
  if (launcher_abaixo_do_minimo(ctx)) return Erro(TipoErro::LauncherAbaixoDoMinimo);
  return &*ctx.catalogo;
}

// A linear search by id: the first match wins if ids repeat, and nullptr comes back when there is
// no catalog or no match.
const catalogo::App* buscar_app(const ContextoOperacao& ctx, std::string_view id) {
  if (!ctx.catalogo) return nullptr;
  for (const catalogo::App& app : ctx.catalogo->apps)
    if (app.id == id) return &app;
  return nullptr;
}

}  // namespace lirno::operacao
