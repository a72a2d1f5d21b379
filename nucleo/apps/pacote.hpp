// A package made ready to install: downloaded within its declared size, checked by size,
// SHA-256, minisign signature and signed comment, and unpacked into a fresh staging folder
// under "Preparo". Serves the apps' installs and repairs and the launcher's own update.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"
#include "plataforma/memoria_grande.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}
namespace lirno::rede {
class Agente;
}

namespace lirno::apps {

inline constexpr std::string_view kTextoComentarioDiferente =
    "o comentário assinado não bate com o catálogo";
// The extraction limits besides the package's own unpacked size.
inline constexpr std::uint64_t kEntradasMaximas = 20000;
inline constexpr std::uint64_t kTaxaMaxima = 1000;

struct PacotePreparado {
  std::filesystem::path pasta;    // the staging folder holding the unpacked package
  std::string sha256_executavel;  // of the unpacked executable, lower-case hex
};

// A package's body held in memory, with its SHA-256 (lower-case hex) and the BLAKE2b-512
// digest that a minisign signature signs, both taken while it arrived.
struct PacoteBaixado {
  plataforma::MemoriaGrande bytes;
  std::string sha256;
  std::array<unsigned char, 64> prehash{};
};

// Downloads a package's body within `tamanho` bytes: the download's failures as they are.
Resultado<PacoteBaixado> baixar_pacote(rede::Agente& agente, std::string_view url,
                                       std::uint64_t tamanho);

// The trusted comment a package for this app version must carry, byte for byte.
std::string comentario_esperado(std::string_view id, std::string_view versao);

// "p-<pid>-<ns>-<n>": the staging folder's name from its maker's process id, the Unix
// time in nanoseconds and the process-wide name counter.
std::string nome_do_preparo(std::uint32_t pid, std::int64_t ns, std::uint64_t n);
// The maker's process id of a staging folder's name; none for any other name.
std::optional<std::uint32_t> dono_do_preparo(std::string_view nome);

// Downloads the package (its address checked against the download hosts, the lock file
// renewed before and after), checks size, SHA-256 and signature in that order (with `chave`
// when given, else the root keys) and the signed comment "lirno id=<id> versao=<versao>",
// then unpacks it into a new folder under "Preparo" and checks the executable's digest.
// The package is held in memory once, its digests taken while it arrives. On a failure
// after the staging folder was made, the folder is removed again.
Resultado<PacotePreparado> preparar_pacote(operacao::ContextoOperacao& ctx, std::string_view id,
                                           std::string_view versao, std::string_view executavel,
                                           const catalogo::Pacote& pacote,
                                           const std::optional<std::string>& chave);

// Removes a staging folder of "Preparo" with everything in it; failures are ignored.
void descartar_preparo(const Ambiente& ambiente, const std::filesystem::path& pasta);

// Removes the staging folders "p-<pid>-…" whose process no longer runs: an operation that
// was cut short, or a launcher update that ended, leaves one behind. Folders of this
// process and of every running process stay; names of any other form are never touched.
// Call under the operation lock. Never fails.
void limpar_preparos_abandonados(const Ambiente& ambiente);

}  // namespace lirno::apps
