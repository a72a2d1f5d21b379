// The monotonic clock seam: deadlines of waiting loops are read from it, so that a test
// can advance it together with the waiting seam and no deadline costs real time.
#pragma once

#include <chrono>
#include <functional>

namespace lirno::plataforma {

// Time since an arbitrary fixed point; never goes back.
std::chrono::nanoseconds agora_monotonico();
// Replaces the clock (tests); an empty function restores the system's monotonic clock.
void definir_relogio_monotonico(std::function<std::chrono::nanoseconds()> relogio);

}  // namespace lirno::plataforma
