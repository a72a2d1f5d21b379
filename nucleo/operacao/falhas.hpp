// The failure records: one line per failure in "erros.txt" (its last 40 kept across runs)
// and the last failure reason, a Portuguese sentence kept in memory for the pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {

inline constexpr std::string_view kArquivoDeErros = "erros.txt";
inline constexpr std::size_t kLinhasDeErros = 40;

// The last failure reason of the process. Its mutex is held only to copy or replace.
class UltimaFalha {
 public:
  void definir(std::string motivo);
  std::optional<std::string> copiar() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> motivo_;
};

// The sentence the user is shown for a failure.
std::string_view motivo_da_falha(const Erro& erro);

// One record, without its line feed. Every field is escaped as in the display text, so
// a record is always exactly one line whatever the caller passes.
std::string linha_de_falha(std::uint64_t agora, std::string_view versao_launcher,
                           std::string_view operacao, std::string_view app, const Erro& erro);

// Appends the record to "erros.txt" in `pasta_estado`, the last failure reason left as it
// is: for what the launcher put right by itself and only the record needs to tell. Never
// fails.
void anotar_falha(const std::filesystem::path& pasta_estado, std::uint64_t agora,
                  std::string_view versao_launcher, std::string_view operacao, std::string_view app,
                  const Erro& erro) noexcept;

// Sets the last failure reason and appends the record to "erros.txt" in `pasta_estado`.
// Never fails: a record that cannot be written is dropped, the older ones kept.
void registrar_falha(const std::filesystem::path& pasta_estado, std::uint64_t agora,
                     std::string_view versao_launcher, UltimaFalha& ultima_falha,
                     std::string_view operacao, std::string_view app, const Erro& erro) noexcept;

}  // namespace lirno::operacao
