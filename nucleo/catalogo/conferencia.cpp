// Catalog verification: trust paths, certificate rules, anti-rollback and standing.
#include "nucleo/catalogo/conferencia.hpp"

#include <algorithm>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"

namespace lirno::catalogo {

namespace {

// 100 days in seconds; a certificate's issue-to-expiry span may not exceed it.
constexpr std::uint64_t kVigenciaMaximaCertificado = 8640000;  // 100 days
// The widest span of catalog numbers one certificate may cover.
constexpr std::uint64_t kFaixaMaximaCertificado = 10000;

// A certificate rule's refusal: the display text of a signature refusal that names it.
Erro recusa_do_certificado(std::string_view regra, bool com_prefixo = true) {
  // Wraps the rule in an AssinaturaRecusada display text inside a CatalogoInvalido; e.g. série
  // revogada yields the text AssinaturaRecusada("certificado: série revogada").
  std::string texto = com_prefixo ? "certificado: " : "";
  texto += regra;
  return catalogo_invalido(texto_de_exibicao(Erro(TipoErro::AssinaturaRecusada, std::move(texto))));
}

Resultado<Certificado> conferir_certificado(const ContextoCatalogo& ctx, std::string_view bytes,
                                            std::string_view assinatura, const Catalogo& cat,
                                            std::optional<std::uint64_t> agora) {
  const Configuracao& cfg = ctx.configuracao;
  auto comentario = verificar_com_raizes(cfg.chaves_raiz, assinatura, bytes);
  if (!comentario.ok()) return catalogo_invalido(texto_de_exibicao(comentario.erro()));
  // The comment separates certificate signatures from catalog signatures, so a signed catalog
  // cannot pass as a certificate or the reverse.
  if (*comentario != "cert-catalogo") return recusa_do_certificado("assinatura de outra coisa");
  auto lido = ler_certificado(bytes);
  if (!lido.ok()) return recusa_do_certificado("certificado ilegível: " + lido.erro().texto, false);
  const Certificado& c = *lido;
  if (c.esquema != 1) return recusa_do_certificado("esquema desconhecido");
  // Testing emitido_em >= valido_ate first keeps the subtraction from wrapping.
  if (c.emitido_em >= c.valido_ate || c.valido_ate - c.emitido_em > kVigenciaMaximaCertificado)
    return recusa_do_certificado("validade fora do limite");
  if (c.numero_minimo < 1 || c.numero_maximo < c.numero_minimo ||
      c.numero_maximo - c.numero_minimo > kFaixaMaximaCertificado)
    return recusa_do_certificado("faixa de números fora do limite");
  // Series below the configured minimum or below the last accepted one are refused; the same
  // series as last time passes.
  if (c.serie < 1 || c.serie < std::max(cfg.serie_minima, ctx.ultima_serie_cert))
    return recusa_do_certificado("série revogada");
  // With agora empty the certificate's period is not checked against now; an issue time up to one
  // day ahead of now is tolerated.
  if (agora && (*agora > c.valido_ate || c.emitido_em > somar_saturado(*agora, kUmDia)))
    return recusa_do_certificado("fora da vigência");
  if (cat.emitido_em < c.emitido_em || cat.emitido_em > c.valido_ate)
    return recusa_do_certificado("catálogo emitido fora da vigência do certificado");
  if (cat.numero < c.numero_minimo || cat.numero > c.numero_maximo)
    return recusa_do_certificado("número do catálogo fora da faixa do certificado");
  return lido;
}

}  // namespace

std::string_view texto_da_situacao(Situacao s) {
  switch (s) {
    case Situacao::Valido: return "Valido";
    case Situacao::Vencido: return "Vencido";
    case Situacao::RelogioAnomalo: return "RelogioAnomalo";
  }
  // Reached only for a value outside the enum.
  return "Valido";
}

Resultado<CatalogoConferido> conferir_catalogo(
    ContextoCatalogo& ctx, std::string_view texto, std::string_view assinatura,
    const std::optional<std::pair<std::string_view, std::string_view>>& certificado,
    bool sem_relogio_do_certificado) {
  const Configuracao& cfg = ctx.configuracao;
  CatalogoConferido r;

  // A root key signing the catalog directly wins; the certificate path is tried only when that
  // fails and a certificate was supplied.
  auto raiz = verificar_com_raizes(cfg.chaves_raiz, assinatura, texto);
  if (raiz.ok()) {
    if (*raiz != "catalogo") return catalogo_invalido("assinatura de outra coisa");
    auto lido = ler_catalogo(texto);
    if (!lido.ok()) return std::move(lido).erro();
    // campos_ignorados is replaced once parsing succeeds, even if later checks then refuse the
    // catalog.
    ctx.campos_ignorados = std::move(lido->campos_ignorados);
    r.catalogo = std::move(lido->catalogo);
  } else {
    if (!certificado) return catalogo_invalido("assinatura: " + texto_de_exibicao(raiz.erro()));
    auto lido = ler_catalogo(texto);
    if (!lido.ok()) return std::move(lido).erro();
    std::optional<std::uint64_t> agora;
    if (!sem_relogio_do_certificado) agora = agora_unix(ctx.relogio_fixo);
    auto cert =
        conferir_certificado(ctx, certificado->first, certificado->second, lido->catalogo, agora);
    if (!cert.ok()) return std::move(cert).erro();
    // The catalog's signature must verify under the key the certificate carries.
    auto delegada = verificar_assinatura(cert->chave_publica, assinatura, texto);
    if (!delegada.ok()) return catalogo_invalido(texto_de_exibicao(delegada.erro()));
    if (*delegada != "catalogo")
      return recusa_do_certificado("catálogo assinado com comentário errado");
    ctx.campos_ignorados = std::move(lido->campos_ignorados);
    r.catalogo = std::move(lido->catalogo);
    r.serie_certificado = cert->serie;
  }

  if (auto c = conferir_conteudo(r.catalogo, ctx); !c.ok()) return std::move(c).erro();

  const Catalogo& cat = r.catalogo;
  // Anti-rollback: a number below max(numero_minimo, ultimo_numero) is old; e.g. last 40 and
  // minimum 1 refuse 39.
  if (cat.numero < std::max(cfg.numero_minimo, ctx.ultimo_numero))
    return Erro(TipoErro::CatalogoAntigo);
  // An equal number is accepted only if its bytes hash to the stored digest, or when no digest is
  // stored yet.
  if (cat.numero == ctx.ultimo_numero && !ctx.catalogo_sha256.empty() &&
      calcular_sha256(texto) != ctx.catalogo_sha256)
    return catalogo_invalido("mesmo número, outro conteúdo");
  if (cat.emitido_em < cfg.emitido_minimo) return Erro(TipoErro::CatalogoAntigo);
  const std::uint64_t agora = agora_unix(ctx.relogio_fixo);
  const std::uint64_t piso = std::max(cfg.emitido_minimo, ctx.relogio_ancora);
  // Future issue is measured from the later of now and the floor, so a clock behind the anchor
  // does not refuse a fresh catalog; delegated catalogs are also held to now plus one day.
  if (cat.emitido_em > somar_saturado(std::max(piso, agora), kUmDia))
    return catalogo_invalido("emitido no futuro (lote pré-assinado?)");
  if (r.serie_certificado && cat.emitido_em > somar_saturado(agora, kUmDia))
    return catalogo_invalido("catálogo delegado emitido no futuro");
  // Content rules already ensured emitido_em < valido_ate, so this cannot wrap.
  if (cat.valido_ate - cat.emitido_em > cfg.validade_maxima)
    return catalogo_invalido("validade acima do máximo");
  // Example: piso 1,000,000 and agora 900,000 give 986,400 < piso, so the clock is anomalous;
  // otherwise expiry before now means Vencido.
  if (somar_saturado(agora, kUmDia) < piso)
    r.situacao = Situacao::RelogioAnomalo;
  else if (cat.valido_ate < agora)
    r.situacao = Situacao::Vencido;
  else
    r.situacao = Situacao::Valido;
  return r;
}

}  // namespace lirno::catalogo
