// Fetching, accepting and saving the signed catalog, and the report of the last fetch.
#include "nucleo/servico/atualizacao_catalogo.hpp"

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/arquivos.hpp"

namespace lirno::servico {

using namespace operacao;

namespace fs = std::filesystem;
using catalogo::Situacao;

namespace {

std::string_view como_texto(const std::vector<std::uint8_t>& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

Resultado<Situacao> atualizar_catalogo(ContextoOperacao& ctx) {
  const Configuracao& cfg = ctx.configuracao;
  if (auto r = catalogo::validar_url(cfg.url_catalogo, cfg.hosts_download); !r.ok())
    return std::move(r).erro();
  auto texto = rede::baixar(ctx.agente, cfg.url_catalogo, kTetoCatalogo);
  if (!texto.ok()) return std::move(texto).erro();
  auto assinatura = rede::baixar(ctx.agente, cfg.url_catalogo + ".minisig", kTetoAssinatura);
  if (!assinatura.ok()) return std::move(assinatura).erro();
  if (!utf8_valido(como_texto(*assinatura))) return catalogo_invalido("assinatura não é texto");

  std::optional<std::pair<std::string_view, std::string_view>> certificado;
  Resultado<std::vector<std::uint8_t>> cert = std::vector<std::uint8_t>{};
  Resultado<std::vector<std::uint8_t>> cert_assinatura = std::vector<std::uint8_t>{};
  if (!catalogo::verificar_com_raizes(cfg.chaves_raiz, como_texto(*assinatura), como_texto(*texto))
           .ok()) {
    cert = rede::baixar(ctx.agente, cfg.url_catalogo + ".cert", kTetoCertificado);
    cert_assinatura = rede::baixar(ctx.agente, cfg.url_catalogo + ".cert.minisig", kTetoAssinatura);
    if (cert.ok() && cert_assinatura.ok() && utf8_valido(como_texto(*cert_assinatura)))
      certificado.emplace(como_texto(*cert), como_texto(*cert_assinatura));
  }
  return aceitar_catalogo(ctx, como_texto(*texto), como_texto(*assinatura), certificado);
}

Resultado<Situacao> aceitar_catalogo(
    ContextoOperacao& ctx, std::string_view texto, std::string_view assinatura,
    const std::optional<std::pair<std::string_view, std::string_view>>& certificado) {
  const fs::path estado_dir = pasta_estado(ctx.ambiente());
  auto trava =
      Trava::tomar(estado_dir, ctx.configuracao.espera_trava_ms, ctx.estado, ctx.recuperado);
  if (!trava.ok()) return std::move(trava).erro();

  auto cc = ctx.para_conferencia();
  auto conferido = catalogo::conferir_catalogo(cc, texto, assinatura, certificado, false);
  if (!conferido.ok()) return std::move(conferido).erro();
  const Situacao situacao = conferido->situacao;
  if (situacao == Situacao::RelogioAnomalo) {
    // The clock cannot be trusted: use the catalog for this call, keep nothing.
    ctx.por_em_vigor(std::move(*conferido));
    return situacao;
  }

  Estado& e = ctx.estado;
  const catalogo::Catalogo& cat = conferido->catalogo;
  e.ultimo_numero = std::max(e.ultimo_numero, cat.numero);
  e.catalogo_sha256 = calcular_sha256(texto);
  e.relogio_ancora = std::max(e.relogio_ancora, cat.emitido_em);
  if (conferido->serie_certificado)
    e.ultima_serie_cert = std::max(e.ultima_serie_cert, *conferido->serie_certificado);

  if (auto r = escrever_atomico(caminho_catalogo_salvo(ctx.ambiente(), ""), texto); !r.ok())
    return std::move(r).erro();
  if (auto r = escrever_atomico(caminho_catalogo_salvo(ctx.ambiente(), ".minisig"), assinatura);
      !r.ok())
    return std::move(r).erro();
  if (conferido->serie_certificado && certificado) {
    if (auto r =
            escrever_atomico(caminho_catalogo_salvo(ctx.ambiente(), ".cert"), certificado->first);
        !r.ok())
      return std::move(r).erro();
    if (auto r = escrever_atomico(caminho_catalogo_salvo(ctx.ambiente(), ".cert.minisig"),
                                  certificado->second);
        !r.ok())
      return std::move(r).erro();
  } else {
    (void)plataforma::remover_arquivo(caminho_catalogo_salvo(ctx.ambiente(), ".cert"));
    (void)plataforma::remover_arquivo(caminho_catalogo_salvo(ctx.ambiente(), ".cert.minisig"));
  }
  if (auto r = salvar_estado(estado_dir, e); !r.ok()) return std::move(r).erro();
  ctx.por_em_vigor(std::move(*conferido));
  return situacao;
}

std::optional<std::string> resumir_ultima_troca(const fs::path& pasta) {
  auto t = plataforma::ler_arquivo(pasta / kArquivoUltimaTroca);
  if (!t.ok() || !utf8_valido(*t) || aparar(*t).empty()) return std::nullopt;
  return "\nÚltima tentativa de trocar o launcher:\n" + *t;
}

std::optional<std::string> resumir_erros_recentes(const fs::path& pasta) {
  auto t = plataforma::ler_arquivo(pasta / kArquivoDeErros);
  if (!t.ok() || !utf8_valido(*t)) return std::nullopt;
  const auto todas = linhas_de_texto(*t);
  const std::size_t inicio = todas.size() > 10 ? todas.size() - 10 : 0;
  std::string s = "\nÚltimos erros de operações (Estado\\erros.txt):\n";
  for (std::size_t i = inicio; i < todas.size(); ++i) {
    if (i > inicio) s += '\n';
    s += todas[i];
  }
  s += '\n';
  return s;
}

std::string montar_diagnostico(const ContextoOperacao& ctx, std::uint64_t agora,
                               const Resultado<Situacao>& resultado) {
  const Configuracao& cfg = ctx.configuracao;
  std::string s = "Lirno Launcher: registro da última busca da lista de programas\n";
  s += "quando (segundos Unix): " + std::to_string(agora) + "\n";
  s += "versão do launcher: " + cfg.versao + "\n";
  s += "plataforma: " + cfg.plataforma + "\n";
  s += "endereço da lista: " + cfg.url_catalogo + "\n";
  if (resultado.ok()) {
    s += "resultado: ok (" + std::string(catalogo::texto_da_situacao(*resultado)) + ")\n";
  } else {
    s += "resultado: erro «" + std::string(codigo_do_erro(resultado.erro())) +
         "»: " + texto_de_exibicao(resultado.erro()) + "\n";
  }
  s += "lista guardada: número " + std::to_string(ctx.estado.ultimo_numero) + " (sha256 " +
       ctx.estado.catalogo_sha256 + ")\n";
  s +=
      "maior série de certificado já vista: " + std::to_string(ctx.estado.ultima_serie_cert) + "\n";
  if (!ctx.campos_ignorados.empty()) {
    s += "\nCampos do catálogo ignorados por não serem desta versão do launcher (sem efeito):\n";
    for (std::size_t i = 0; i < ctx.campos_ignorados.size(); ++i) {
      if (i) s += '\n';
      s += ctx.campos_ignorados[i];
    }
    s += '\n';
  }
  const fs::path pasta = pasta_estado(ctx.ambiente());
  if (auto t = resumir_ultima_troca(pasta)) s += *t;
  if (auto e = resumir_erros_recentes(pasta)) s += *e;
  return s;
}

void atualizar_com_diagnostico(ContextoOperacao& ctx) {
  const auto resultado = atualizar_catalogo(ctx);
  const std::uint64_t agora = agora_unix(ctx.ambiente().relogio_fixo);
  (void)plataforma::escrever_arquivo(pasta_estado(ctx.ambiente()) / kArquivoDiagnostico,
                                     montar_diagnostico(ctx, agora, resultado));
  if (resultado.ok()) {
    ctx.servico.registrar_verificacao(agora_unix(ctx.ambiente().relogio_fixo));
  } else {
    ctx.servico.registrar_erro_lista(codigo_do_erro(resultado.erro()));
    (void)carregar_catalogo_salvo(ctx);
  }
}

}  // namespace lirno::servico
