// The clock seam: the precise system time, replaceable in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace lirno::plataforma {

// Whole seconds since 1970-01-01 UTC, rounded down; negative before 1970.
std::int64_t segundos_unix_do_sistema();
// Replaces the system clock (tests); an empty function restores it.
void definir_relogio_do_sistema(std::function<std::int64_t()> relogio);

}  // namespace lirno::plataforma
