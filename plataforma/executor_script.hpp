// The script runner: starts an interpreter for one script whose input travels only in
// environment variables, and waits for it within a time limit. It reports nothing: its
// callers rely only on the script having run, or been stopped at the limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lirno::plataforma {

struct TemposDoExecutor {
  // The script is ended when it runs longer than this after its start.
  std::chrono::milliseconds limite{20000};
  // Pause between two questions whether it has ended.
  std::chrono::milliseconds intervalo{100};
  // Pause after it ended, before returning.
  std::chrono::milliseconds pausa_final{500};
};

// The one variable removed from the interpreter's inherited environment.
inline constexpr std::string_view kVariavelModulos = "PSModulePath";

// Runs `programa` with `argumentos` in the caller's environment without "PSModulePath" and
// with `variaveis` set in order. Returns after the program ended and `pausa_final` passed,
// at once when it cannot be started, or at the limit after ending it (without waiting).
// Deadlines come from the monotonic clock seam, pauses from the waiting seam.
void executar_script(const std::filesystem::path& programa,
                     const std::vector<std::string>& argumentos,
                     const std::vector<std::pair<std::string, std::string>>& variaveis,
                     const TemposDoExecutor& tempos = {});

// Where Windows PowerShell lives under a system root ("C:\Windows" when the variable
// SystemRoot is unset), and the arguments that hand it one script.
std::filesystem::path caminho_do_powershell();
std::vector<std::string> argumentos_do_powershell(std::string_view script);

}  // namespace lirno::plataforma
