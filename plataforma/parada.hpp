// Stopping processes by the executable they were started from, before that executable is
// replaced or deleted. Best effort: nothing is reported, the caller's next step (a copy,
// a rename) deals with a file still in use. The caller itself is never stopped.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace lirno::plataforma {

// Stops every process whose executable is exactly `executavel`.
void parar_executavel(const std::filesystem::path& executavel);

// Stops every process but `exceto` whose executable lies directly in `pasta` and whose file
// name begins with `prefixo` (literally: no character of either is a pattern).
void parar_na_pasta(const std::filesystem::path& pasta, std::string_view prefixo, pid_t exceto);

// The same, sparing every process started after `referencia` (or in the same clock tick):
// a later launch of the launcher is one that hands its request over to `referencia`.
void parar_na_pasta_anteriores_a(const std::filesystem::path& pasta, std::string_view prefixo,
                                 pid_t referencia);

// When the process started, in clock ticks since boot; nothing when it cannot be read.
std::optional<unsigned long long> inicio_do_processo(pid_t pid);

// The executable a process runs, as the system names it even after it was deleted or
// renamed; nothing when it cannot be read (gone, a kernel thread, another user's).
std::optional<std::filesystem::path> executavel_do_processo(pid_t pid);

// This process's id.
pid_t pid_atual();

}  // namespace lirno::plataforma
