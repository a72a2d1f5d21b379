// The system's facts about an executable's Authenticode signature. Windows answers them
// through PowerShell's Get-AuthenticodeSignature, printed as five keyed lines (the script
// in scripts_powershell.hpp); the core applies its own rules to those lines. Linux has no
// Authenticode: its query fails with a text of ours and starts nothing.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

inline constexpr std::string_view kTextoSemAuthenticode =
    "este sistema não confere assinaturas Authenticode";

struct TemposDaConsulta {
  // The query is ended when it runs longer than this after its start.
  std::chrono::milliseconds limite{30000};
  // Pause between two questions whether it has ended.
  std::chrono::milliseconds intervalo{100};
};

// What a query answers: its standard output whole, or nothing when it did not end within
// the limit (or its state could not be asked), in which case it was ended.
using SaidaDaConsulta = std::optional<std::string>;

// The query's mechanics, for any program: starts `programa` with `argumentos`, the
// caller's environment without "PSModulePath" and with LIRNO_ALVO = `alvo`, standard
// output to a pipe that a reader thread drains (standard input and error on /dev/null),
// and polls it until it ends or the limit passes. After its end the output is the reader's
// whole text (empty when reading failed); at the limit it is ended and waited for, and the
// reader is left to finish alone. Fails only when the program cannot be started. Deadlines
// come from the monotonic clock seam, pauses from the waiting seam.
ResultadoSo<SaidaDaConsulta> consultar_com_programa(const std::filesystem::path& programa,
                                                    const std::vector<std::string>& argumentos,
                                                    const std::filesystem::path& alvo,
                                                    const TemposDaConsulta& tempos = {});

// The query as a Windows backend makes it: Windows PowerShell under SystemRoot, its fixed
// first arguments, and the signature script (scripts_powershell.hpp), through
// consultar_com_programa.
ResultadoSo<SaidaDaConsulta> consultar_com_powershell(const std::filesystem::path& alvo,
                                                      const TemposDaConsulta& tempos = {});

// The system's own query for `alvo`. On Linux it fails at once with kTextoSemAuthenticode
// (no code); a Windows backend answers consultar_com_powershell.
ResultadoSo<SaidaDaConsulta> consultar_authenticode(const std::filesystem::path& alvo);

}  // namespace lirno::plataforma
