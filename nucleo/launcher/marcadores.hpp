// The marker files through which the old and the new launcher process of a swap talk, the
// names beside the installed executable, and the lock that a running swap holds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/bloqueio.hpp"

namespace lirno::launcher {

inline constexpr std::string_view kArquivoTentado = "launcher-tentado";
inline constexpr std::string_view kArquivoPronto = "launcher-pronto";
inline constexpr std::string_view kArquivoProntoNovo = "launcher-pronto.novo";
inline constexpr std::string_view kArquivoPendente = "launcher-troca-pendente";
inline constexpr std::string_view kArquivoLogTroca = operacao::kArquivoUltimaTroca;
inline constexpr std::string_view kArquivoTravaTroca = "launcher-troca.trava";

inline constexpr std::string_view kSufixoAntigo = ".old";
inline constexpr std::string_view kSufixoNovo = ".new";
inline constexpr std::string_view kSufixoRejeitado = ".rejeitado";
inline constexpr std::string_view kSufixoLixo = ".lixo-";

// A version tried this recently is not tried again.
inline constexpr std::int64_t kValidadeTentadoNs = 21600LL * 1000000000LL;

// Writes `versao` as the whole content of "launcher-tentado"; a failure is dropped.
void marcar_tentado(const std::filesystem::path& pasta_estado, std::string_view versao);
// Whether `versao` (or a newer one) was tried here within the last 6 hours.
bool ja_tentado(const std::filesystem::path& pasta_estado, std::string_view versao);
// The version in "launcher-pronto", trimmed; nothing when missing, unreadable, not UTF-8
// or blank.
std::optional<std::string> ler_pronto(const std::filesystem::path& pasta_estado);
// The same for "launcher-tentado".
std::optional<std::string> ler_tentado(const std::filesystem::path& pasta_estado);
// The path with the suffix appended to its last component.
std::filesystem::path com_sufixo(const std::filesystem::path& caminho, std::string_view sufixo);
// Removes a file, a link (never what it leads to) or a folder with its content; every
// failure, a missing path included, is dropped.
void remover_arquivo_ou_pasta(const std::filesystem::path& caminho);

// Held by a swap from its first step to its result, so that a launcher started meanwhile
// (a second click, a deep link) does not roll the running swap back underneath it.
class TravaDeTroca {
 public:
  // The lock, or nothing when another live process holds it.
  static Resultado<std::optional<TravaDeTroca>> tentar(const std::filesystem::path& pasta_estado);

 private:
  explicit TravaDeTroca(plataforma::BloqueioDeArquivo t) : trava_(std::move(t)) {}
  plataforma::BloqueioDeArquivo trava_;
};

}  // namespace lirno::launcher
