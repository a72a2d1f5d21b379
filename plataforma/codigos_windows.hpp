// The Windows error codes the launcher reports and compares, named once.
#pragma once

#include <cstdint>

namespace lirno::plataforma::codigo {

inline constexpr std::uint32_t kArquivoNaoEncontrado = 2;   // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t kCaminhoNaoEncontrado = 3;   // ERROR_PATH_NOT_FOUND
inline constexpr std::uint32_t kMuitosArquivosAbertos = 4;  // ERROR_TOO_MANY_OPEN_FILES
inline constexpr std::uint32_t kAcessoNegado = 5;           // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t kIdentificadorInvalido = 6;  // ERROR_INVALID_HANDLE
inline constexpr std::uint32_t kSemMemoria = 8;             // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kOutroDispositivo = 17;      // ERROR_NOT_SAME_DEVICE
inline constexpr std::uint32_t kSomenteLeitura = 19;        // ERROR_WRITE_PROTECT
inline constexpr std::uint32_t kEmUso = 32;                 // ERROR_SHARING_VIOLATION
inline constexpr std::uint32_t kTrechoBloqueado = 33;       // ERROR_LOCK_VIOLATION
inline constexpr std::uint32_t kArquivoExiste = 80;         // ERROR_FILE_EXISTS
inline constexpr std::uint32_t kParametroInvalido = 87;     // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t kCanoFechado = 109;          // ERROR_BROKEN_PIPE
inline constexpr std::uint32_t kDiscoCheio = 112;           // ERROR_DISK_FULL
inline constexpr std::uint32_t kPastaNaoVazia = 145;        // ERROR_DIR_NOT_EMPTY
inline constexpr std::uint32_t kNomeLongoDemais = 206;      // ERROR_FILENAME_EXCED_RANGE
inline constexpr std::uint32_t kArquivoGrandeDemais = 223;  // ERROR_FILE_TOO_LARGE
inline constexpr std::uint32_t kTempoEsgotado = 1460;       // ERROR_TIMEOUT
inline constexpr std::uint32_t kArquivoInacessivel = 1920;  // ERROR_CANT_ACCESS_FILE

// A name that is not there: the file or a folder on its way.
constexpr bool ausente(std::uint32_t c) {
  return c == kArquivoNaoEncontrado || c == kCaminhoNaoEncontrado;
}

}  // namespace lirno::plataforma::codigo
