#include "nucleo/operacao/contexto.hpp"

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"

namespace lirno::operacao {

namespace fs = std::filesystem;
using catalogo::Situacao;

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
  delegado = c.serie_certificado.has_value();
  catalogo = std::move(c.catalogo);
  situacao = c.situacao;
}

Resultado<ContextoOperacao> abrir_contexto(Configuracao configuracao,
                                           const RecursosOperacao& recursos) {
  ContextoOperacao ctx(std::move(configuracao), recursos);
  for (const auto& [id, _] : ctx.configuracao.adotaveis) ctx.adotaveis.push_back(id);
  const Ambiente& a = recursos.ambiente;
  for (const fs::path& p : {pasta_estado(a), pasta_preparo(a), pasta_apps(a)})
    if (auto r = criar_pasta(p); !r.ok()) return erro_de_io(r.erro());
  auto estado = carregar_estado(pasta_estado(a), ctx.recuperado);
  if (!estado.ok()) return std::move(estado).erro();
  ctx.estado = std::move(*estado);
  return ctx;
}

Resultado<Situacao> carregar_catalogo_salvo(ContextoOperacao& ctx) {
  auto ler = [&](const char* sufixo) {
    // No saved file outgrows the catalog's own cap, the largest of the set.
    return plataforma::ler_arquivo(caminho_catalogo_salvo(ctx.ambiente(), sufixo),
                                   catalogo::kTetoCatalogo);
  };
  // The signature files are text: bytes that are not UTF-8 count as unreadable.
  auto ler_texto = [&](const char* sufixo) -> std::optional<std::string> {
    auto r = ler(sufixo);
    if (!r.ok() || !utf8_valido(*r)) return std::nullopt;
    return std::move(*r);
  };
  auto texto = ler("");
  auto assinatura = ler_texto(".minisig");
  if (!texto.ok() || !assinatura) return Erro(TipoErro::Rede, "sem catálogo guardado");
  auto cert = ler(".cert");
  auto cert_assinatura = ler_texto(".cert.minisig");
  std::optional<std::pair<std::string_view, std::string_view>> certificado;
  if (cert.ok() && cert_assinatura) certificado.emplace(*cert, *cert_assinatura);
  auto cc = ctx.para_conferencia();
  auto conferido = catalogo::conferir_catalogo(cc, *texto, *assinatura, certificado, true);
  if (!conferido.ok()) return std::move(conferido).erro();
  const Situacao s = conferido->situacao;
  ctx.por_em_vigor(std::move(*conferido));
  return s;
}

std::optional<Situacao> situacao_do_catalogo(const ContextoOperacao& ctx) {
  if (!ctx.catalogo) return std::nullopt;
  if (ctx.situacao == Situacao::RelogioAnomalo) return Situacao::RelogioAnomalo;
  const std::uint64_t agora = agora_unix(ctx.ambiente().relogio_fixo);
  if (catalogo::somar_saturado(agora, catalogo::kUmDia) <
      std::max(ctx.configuracao.emitido_minimo, ctx.estado.relogio_ancora))
    return Situacao::RelogioAnomalo;
  if (agora > ctx.catalogo->valido_ate) return Situacao::Vencido;
  if (ctx.catalogo->numero < ctx.estado.ultimo_numero) return Situacao::Vencido;
  return Situacao::Valido;
}

bool launcher_abaixo_do_minimo(const ContextoOperacao& ctx) {
  if (ctx.delegado || !ctx.catalogo) return false;
  const auto atual = ler_versao(ctx.configuracao.versao);
  if (!atual) return true;
  if (!ctx.catalogo->launcher) return false;
  const auto minima = ler_versao(ctx.catalogo->launcher->versao_minima);
  if (!minima) return false;
  return *atual < *minima;
}

Resultado<const catalogo::Catalogo*> catalogo_utilizavel(const ContextoOperacao& ctx) {
  const auto s = situacao_do_catalogo(ctx);
  if (!s || !ctx.catalogo) return Erro::sem_catalogo();
  if (*s == Situacao::Vencido) return Erro::catalogo_vencido();
  if (*s == Situacao::RelogioAnomalo) return Erro(TipoErro::RelogioAnomalo);
  if (launcher_abaixo_do_minimo(ctx)) return Erro(TipoErro::LauncherAbaixoDoMinimo);
  return &*ctx.catalogo;
}

const catalogo::App* buscar_app(const ContextoOperacao& ctx, std::string_view id) {
  if (!ctx.catalogo) return nullptr;
  for (const catalogo::App& app : ctx.catalogo->apps)
    if (app.id == id) return &app;
  return nullptr;
}

void executar_migracoes(ContextoOperacao&) {
  // Nothing to migrate yet: no earlier installation layout exists to bring up to date.
}

}  // namespace lirno::operacao
