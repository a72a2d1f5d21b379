// The clock and waiting seams: the precise system time and the pauses of retry loops, both
// replaceable in tests so that no test really waits.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace lirno::plataforma {

// Whole seconds since 1970-01-01 UTC, rounded down; negative before 1970.
std::int64_t segundos_unix_do_sistema();
// Nanoseconds since 1970-01-01 UTC by the real system clock, never a test clock, since
// it is compared with the file system's own times. Saturates like nanossegundos.
std::int64_t agora_ns();
// A system time in nanoseconds; beyond the year 2262 (or before 1677) it stops at the
// ends of the range instead of wrapping, so a far-future time still reads as the future.
std::int64_t nanossegundos(const timespec& t);
// Replaces the system clock (tests); an empty function restores it.
void definir_relogio_do_sistema(std::function<std::int64_t()> relogio);

// Pauses the calling thread for a retry loop.
void esperar(std::chrono::milliseconds duracao);
// Replaces every pause (tests: usually a function that advances a test clock); an empty
// function restores real sleeping.
void definir_espera(std::function<void(std::chrono::milliseconds)> espera);

}  // namespace lirno::plataforma
