// Safe extraction of an app package: the only code that turns package contents into
// files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::apps {

struct LimitesZip {
  std::uint64_t descompactado_max = 0;  // uncompressed bytes, declared and produced
  std::uint64_t entradas_max = 0;       // entries in the archive
  std::uint64_t taxa_max = 0;           // uncompressed / compressed size of one file entry
};

// Unpacks the archive held in memory into `destino`, an existing empty folder, and
// returns the SHA-256 (lower-case hex) of the entry named exactly `executavel`.
// Every entry is checked before anything is written. Failures: ZipRecusado with the
// reason, ExecutavelAusente, or Sistema; files written before a failure stay where they
// are (the caller removes the folder).
Resultado<std::string> extrair_zip(std::string_view pacote, const std::filesystem::path& destino,
                                   std::string_view executavel, const LimitesZip& limites);

}  // namespace lirno::apps
