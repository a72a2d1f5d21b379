// This process's id, and whether another id still names a running process: staging
// folders carry their maker's id, so that one left by an ended process can be told.
#pragma once

#include <cstdint>

namespace lirno::plataforma {

std::uint32_t id_deste_processo();

// True while a process with this id exists (another user's included). An id that was
// reused by an unrelated process also answers true: callers must only use a false answer
// to act.
bool processo_existe(std::uint32_t pid);

}  // namespace lirno::plataforma
