// Sub-second times of the system clock and of files, in one unit, for comparisons that
// whole seconds would round the wrong way.
#pragma once

#include <cstdint>
#include <filesystem>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// Nanoseconds since 1970-01-01 UTC by the real system clock (never a test clock, since it
// is compared with the file system's own times).
std::int64_t agora_ns();
// A file's last-write time in nanoseconds since 1970-01-01 UTC.
ResultadoSo<std::int64_t> ultima_escrita_ns(const std::filesystem::path& caminho);

}  // namespace lirno::plataforma
