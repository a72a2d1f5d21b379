// Whether a catalog may be used: its trust chain (a root key, or a delegation
// certificate a root key signed), its content, and the anti-rollback rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"

namespace lirno::catalogo {

// The largest catalog, signature and delegation certificate accepted, downloaded or saved.
inline constexpr std::uint64_t kTetoCatalogo = 1048576;
inline constexpr std::uint64_t kTetoAssinatura = 16384;
inline constexpr std::uint64_t kTetoCertificado = 4096;

// What the checks read of an operation: the configuration, the adoptable ids, the
// anti-rollback values of the saved state and the clock; and where they leave the
// key paths the reading skipped.
struct ContextoCatalogo {
  const Configuracao& configuracao;
  const std::vector<std::string>& adotaveis;
  std::uint64_t ultimo_numero = 0;
  std::string_view catalogo_sha256;  // empty when no catalog was accepted yet
  std::uint64_t relogio_ancora = 0;
  std::uint64_t ultima_serie_cert = 0;
  std::optional<std::uint64_t> relogio_fixo;
  std::vector<std::string>& campos_ignorados;
};

enum class Situacao : std::uint8_t { Valido = 0, Vencido = 1, RelogioAnomalo = 2 };
std::string_view texto_da_situacao(Situacao s);

struct CatalogoConferido {
  Catalogo catalogo;
  Situacao situacao = Situacao::Valido;
  std::optional<std::uint64_t> serie_certificado;
};

// The content rules; the first that fails is the result.
Resultado<void> conferir_conteudo(const Catalogo& catalogo, const ContextoCatalogo& contexto);

// The catalog bytes exactly as fetched or saved, its signature file, and the
// certificate with its signature file when both were obtained.
Resultado<CatalogoConferido> conferir_catalogo(
    ContextoCatalogo& contexto, std::string_view texto_catalogo,
    std::string_view assinatura_catalogo,
    const std::optional<std::pair<std::string_view, std::string_view>>& certificado,
    bool sem_relogio_do_certificado);

// a + b, stopping at the largest value instead of wrapping.
inline std::uint64_t somar_saturado(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline constexpr std::uint64_t kUmDia = 86400;

}  // namespace lirno::catalogo
