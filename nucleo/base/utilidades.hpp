// Small functions many parts share and that must behave the same everywhere.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"
#include "plataforma/erro_so.hpp"
#include "plataforma/hex.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno {

struct Versao {
  std::uint64_t maior = 0;
  std::uint64_t menor = 0;
  std::uint64_t correcao = 0;
  auto operator<=>(const Versao&) const = default;
};

// Numbers the temporary files and the staging folders of this process (one counter,
// shared with the platform's own temporary names).
using plataforma::contador_de_nomes;

// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string calcular_sha256(std::string_view bytes);

// Exactly three dot-separated parts of 1 to 9 ASCII digits, no leading zeros.
std::optional<Versao> ler_versao(std::string_view texto);
Resultado<Versao> exigir_versao(std::string_view texto);

// Case-insensitive comparison of two paths as written (no other normalisation).
bool mesmo_caminho(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes the target whole or not at all: temporary file, flush, one rename, folder flush
// (plataforma::substituir_arquivo), its failure as Sistema.
Resultado<void> escrever_atomico(const std::filesystem::path& alvo, std::string_view bytes);
// Renames over an existing target, waiting out a target that is briefly in use.
using plataforma::renomear_com_espera;

std::uint64_t agora_unix(std::optional<std::uint64_t> relogio_fixo);

plataforma::ResultadoSo<void> criar_pasta(const std::filesystem::path& pasta);

}  // namespace lirno
