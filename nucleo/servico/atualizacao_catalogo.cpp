// Fetching, accepting and saving the signed catalog, and the report of the last fetch.
//
// Accepting switches the saved catalog without ever leaving none. The saved set is up to
// four files (catalog, signature, certificate, certificate signature), and "estado.json"
// holds the anti-rollback values that the set must pass on every load; no single rename
// changes all of them. Written one after another, a crash or a full disk between them
// left a catalog and a signature that do not match, or a state one catalog behind the
// files, which let the older catalog be accepted once more. So an acceptance:
//   1. finishes or drops what an interrupted acceptance left under the incoming names;
//   2. writes the new set durably under the incoming names ("catalogo-pendente.json"
//      and companions); the files in force are untouched and still pass against the
//      state on disk;
//   3. saves the raised state: this is the moment the catalog is accepted. The older
//      files in force now fail the re-check, and the loader goes on to the incoming
//      files, each over the in-force file it replaces, as the state records their digest;
//   4. renames the incoming files over their own names, the catalog last (while the old
//      catalog keeps its name, the in-force names fail the re-check, so the loader never
//      settles on a mix), then deletes a certificate pair that a catalog signed by a root
//      key no longer uses (the root path never looks at it). However far this got, the
//      incoming files still there stand over the in-force ones: the loader reads the new
//      set.
// A failure before step 3 leaves the previous catalog in force (and the context's state
// as on disk, so the re-check still accepts it); a failure in step 4 is finished by the
// next acceptance.
// Flushes: each incoming file is flushed before its rename, and the folder once after the
// last, so that the whole set is on the disk before the state can be; the state is then
// flushed with its folder. Step 4 flushes nothing: whichever of its renames and deletions a
// crash undoes, the state on disk already makes the loader read the new set, and the next
// acceptance finishes the switch.
#include "nucleo/servico/atualizacao_catalogo.hpp"

#include "nucleo/apps/diario.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::servico {

using namespace operacao;

namespace fs = std::filesystem;
using catalogo::Situacao;

namespace {

std::string_view como_texto(const std::vector<std::uint8_t>& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

bool ausente(const plataforma::ResultadoSo<void>& r) {
  return !r.ok() && r.erro().codigo_windows == plataforma::codigo::kArquivoNaoEncontrado;
}

// Removes whatever incoming files are there.
Resultado<void> descartar_pendentes(const Ambiente& a) {
  for (std::string_view sufixo : kSufixosCatalogo) {
    auto r = plataforma::remover_arquivo(caminho_catalogo_pendente(a, sufixo));
    if (!r.ok() && !ausente(r)) return erro_de_io(r.erro());
  }
  return {};
}

// Step 4 of the switch: the incoming files over their own names, the catalog last; then
// the in-force certificate pair goes when the new set has none. Files already moved
// (absent under the incoming names) are skipped, so this also finishes an interrupted
// switch.
Resultado<void> por_pendentes_no_lugar(const Ambiente& a, bool com_certificado) {
  for (std::string_view sufixo : {".cert", ".cert.minisig", ".minisig", ""}) {
    auto r = renomear_com_espera(caminho_catalogo_pendente(a, sufixo),
                                 caminho_catalogo_salvo(a, sufixo));
    if (!r.ok() && !ausente(r)) return erro_de_io(r.erro());
  }
  if (!com_certificado) {
    (void)plataforma::remover_arquivo(caminho_catalogo_salvo(a, ".cert"));
    (void)plataforma::remover_arquivo(caminho_catalogo_salvo(a, ".cert.minisig"));
  }
  return {};
}

// Step 1 of the switch, under the lock and with the state just read from disk: incoming
// files whose set the state records are moved into place; any others never became the
// catalog in force and are dropped.
Resultado<void> concluir_troca_interrompida(ContextoOperacao& ctx) {
  const Ambiente& a = ctx.ambiente();
  bool algum = false;
  for (std::string_view sufixo : kSufixosCatalogo)
    algum = algum || plataforma::tipo_da_entrada(caminho_catalogo_pendente(a, sufixo)).ok();
  if (!algum) return {};
  // The check must not touch the ignored keys of the catalog being accepted.
  std::vector<std::string> campos;
  const Estado& e = ctx.estado;
  catalogo::ContextoCatalogo cc{
      ctx.configuracao, ctx.adotaveis,       e.ultimo_numero, e.catalogo_sha256,
      e.relogio_ancora, e.ultima_serie_cert, a.relogio_fixo,  campos};
  auto salvo = conferir_catalogo_salvo(a, cc);
  if (salvo.ok() && salvo->nomes == NomesDoCatalogo::Pendentes)
    return por_pendentes_no_lugar(a, salvo->conferido.serie_certificado.has_value());
  return descartar_pendentes(a);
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
  auto trava = apps::tomar_trava(ctx);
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

  // Raised in a copy: until it is saved, the context keeps the values on disk, against
  // which the previous catalog still passes.
  Estado e = ctx.estado;
  const catalogo::Catalogo& cat = conferido->catalogo;
  e.ultimo_numero = std::max(e.ultimo_numero, cat.numero);
  e.catalogo_sha256 = calcular_sha256(texto);
  e.relogio_ancora = std::max(e.relogio_ancora, cat.emitido_em);
  if (conferido->serie_certificado)
    e.ultima_serie_cert = std::max(e.ultima_serie_cert, *conferido->serie_certificado);

  const Ambiente& a = ctx.ambiente();
  if (auto r = concluir_troca_interrompida(ctx); !r.ok()) return std::move(r).erro();
  const bool com_certificado = conferido->serie_certificado && certificado;
  std::vector<std::pair<std::string_view, std::string_view>> arquivos = {{"", texto},
                                                                         {".minisig", assinatura}};
  if (com_certificado) {
    arquivos.emplace_back(".cert", certificado->first);
    arquivos.emplace_back(".cert.minisig", certificado->second);
  }
  for (const auto& [sufixo, bytes] : arquivos) {
    auto r = plataforma::substituir_arquivo(caminho_catalogo_pendente(a, sufixo), bytes,
                                            plataforma::Durabilidade::SoOArquivo);
    if (r.ok() && sufixo == arquivos.back().first) r = plataforma::descarregar_pasta(estado_dir);
    if (!r.ok()) {
      (void)descartar_pendentes(a);
      return erro_de_io(r.erro());
    }
  }
  // The incoming files stay when this fails: the state may have reached the disk
  // before the folder flush failed, and then they are the catalog in force.
  if (auto r = salvar_estado(estado_dir, e); !r.ok()) return std::move(r).erro();
  ctx.estado = std::move(e);
  // Accepted: the loader reads the new set from here on, whatever the renames do; a
  // failure among them is finished by the next acceptance.
  (void)por_pendentes_no_lugar(a, com_certificado);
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
