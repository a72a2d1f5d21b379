// Preparing a package. The body is held in memory once, in a buffer reserved up front from
// the announced length (or the catalog's size when the server announces none) and taken in
// huge pages where the system offers them. Its SHA-256 and the BLAKE2b-512 digest that the
// minisign signature signs are taken by two followers of that buffer, each on a thread of its
// own, while the bytes arrive: the receiving thread only receives, there is no second read of
// the package and no copy of it anywhere. The verdicts are still taken in their fixed order
// once the body is complete and both digests are done (size, digest, signature, signed
// comment), so a package refused for one reason is never reported for a later one. Nothing of
// it reaches the disk until every check passed; then the safe extraction unpacks it into a
// staging folder that no other preparation can share.
#include "nucleo/apps/pacote.hpp"

#include <algorithm>

#include "nucleo/apps/resumo_sha256.hpp"
#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"
#include "nucleo/catalogo/regras.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/decimal.hpp"
#include "plataforma/memoria_grande.hpp"
#include "plataforma/processo_atual.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/remocao_de_pasta.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

// The package as it arrives. The digests are declared before the buffer, so that the
// buffer's followers, which feed them, stop before they go.
class PacoteEmMemoria final : public rede::ReceptorDeCorpo {
 public:
  explicit PacoteEmMemoria(std::uint64_t tamanho) : tamanho_(tamanho) {
    bytes_.acompanhar([this](std::string_view s) { sha256_.somar(s); });
    bytes_.acompanhar([this](std::string_view s) {
      blake2b_.somar({reinterpret_cast<const unsigned char*>(s.data()), s.size()});
    });
  }

  bool comecar(std::optional<std::uint64_t> anunciado) override {
    // Never more than the package may hold: a larger announcement is refused at the cap.
    return bytes_.reservar(anunciado ? std::min(*anunciado, tamanho_) : tamanho_);
  }

  bool receber(std::span<const std::uint8_t> pedaco) override {
    return bytes_.anexar({reinterpret_cast<const char*>(pedaco.data()), pedaco.size()});
  }

  // The body is complete: waits for both digests.
  PacoteBaixado levar() && {
    bytes_.concluir();
    return {std::move(bytes_), sha256_.hex(), blake2b_.concluir()};
  }

 private:
  std::uint64_t tamanho_;
  ResumoSha256 sha256_;
  catalogo::ResumoMinisign blake2b_;
  pf::MemoriaGrande bytes_;
};

}  // namespace

std::string comentario_esperado(std::string_view id, std::string_view versao) {
  return "lirno id=" + std::string(id) + " versao=" + std::string(versao);
}

std::string nome_do_preparo(std::uint32_t pid, std::int64_t ns, std::uint64_t n) {
  return "p-" + std::to_string(pid) + "-" + std::to_string(ns < 0 ? 0 : ns) + "-" +
         std::to_string(n);
}

std::optional<std::uint32_t> dono_do_preparo(std::string_view nome) {
  if (!nome.starts_with("p-")) return std::nullopt;
  nome.remove_prefix(2);
  const std::size_t a = nome.find('-');
  if (a == std::string_view::npos) return std::nullopt;
  const std::size_t b = nome.find('-', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto pid = numero_decimal<std::uint32_t>(nome.substr(0, a));
  if (!pid || !numero_decimal<std::uint64_t>(nome.substr(a + 1, b - a - 1)) ||
      !numero_decimal<std::uint64_t>(nome.substr(b + 1)))
    return std::nullopt;
  return pid;
}

void descartar_preparo(const Ambiente& ambiente, const fs::path& pasta) {
  (void)pf::remover_arvore(operacao::pasta_preparo(ambiente), pasta.filename());
}

Resultado<PacoteBaixado> baixar_pacote(rede::Agente& agente, std::string_view url,
                                       std::uint64_t tamanho) {
  PacoteEmMemoria recebido(tamanho);
  if (auto r = rede::baixar_para(agente, url, tamanho, recebido); !r.ok())
    return std::move(r).erro();
  return std::move(recebido).levar();
}

Resultado<PacotePreparado> preparar_pacote(operacao::ContextoOperacao& ctx, std::string_view id,
                                           std::string_view versao, std::string_view executavel,
                                           const catalogo::Pacote& pacote,
                                           const std::optional<std::string>& chave) {
  const Ambiente& ambiente = ctx.ambiente();
  const fs::path estado = operacao::pasta_estado(ambiente);
  if (auto r = catalogo::validar_url(pacote.url, ctx.configuracao.hosts_download); !r.ok())
    return std::move(r).erro();

  operacao::renovar_trava(estado);
  auto recebido = baixar_pacote(ctx.agente, pacote.url, pacote.tamanho);
  if (!recebido.ok()) return std::move(recebido).erro();
  operacao::renovar_trava(estado);

  if (recebido->bytes.bytes().size() > pacote.tamanho) return Erro(TipoErro::TamanhoExcedido);
  if (recebido->sha256 != pacote.sha256) return Erro(TipoErro::HashDiferente);
  const auto& prehash = recebido->prehash;
  auto comentario =
      chave ? catalogo::verificar_assinatura_do_resumo(*chave, pacote.assinatura, prehash)
            : catalogo::verificar_com_raizes_do_resumo(ctx.configuracao.chaves_raiz,
                                                       pacote.assinatura, prehash);
  if (!comentario.ok()) return std::move(comentario).erro();
  if (*comentario != comentario_esperado(id, versao))
    return Erro(TipoErro::AssinaturaRecusada, std::string(kTextoComentarioDiferente));

  const fs::path pasta =
      operacao::pasta_preparo(ambiente) /
      nome_do_preparo(pf::id_deste_processo(), pf::agora_ns(), contador_de_nomes.fetch_add(1));
  if (auto r = pf::criar_uma_pasta(pasta); !r.ok()) return erro_de_io(r.erro());
  auto resumo =
      extrair_zip(recebido->bytes.bytes(), pasta, executavel,
                  LimitesZip{pacote.tamanho_descompactado, kEntradasMaximas, kTaxaMaxima});
  if (!resumo.ok()) {
    descartar_preparo(ambiente, pasta);
    return std::move(resumo).erro();
  }
  if (*resumo != pacote.sha256_executavel) {
    descartar_preparo(ambiente, pasta);
    return Erro(TipoErro::HashDiferente);
  }
  return PacotePreparado{pasta, std::move(*resumo)};
}

void limpar_preparos_abandonados(const Ambiente& ambiente) {
  const fs::path preparo = operacao::pasta_preparo(ambiente);
  auto nomes = pf::listar_pasta(preparo);
  if (!nomes.ok()) return;
  const std::uint32_t eu = pf::id_deste_processo();
  for (const std::string& nome : *nomes) {
    const auto dono = dono_do_preparo(nome);
    // This process's own folders may still be in use: a prepared launcher update waits in
    // one until the swap takes it.
    if (!dono || *dono == eu || pf::processo_existe(*dono)) continue;
    (void)pf::remover_arvore(preparo, nome);
  }
}

}  // namespace lirno::apps
