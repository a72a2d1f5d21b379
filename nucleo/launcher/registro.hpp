// The records kept in the Estado folder, joined into one text for the user, and the
// folder itself shown in the file manager.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::launcher {

// Longer record texts are cut to their first this many characters.
inline constexpr std::size_t kTetoDoRegistro = 20000;

// "erros.txt", the last swap's log, "diagnostico.txt" and the two swap markers under
// their headings; a file that is missing, unreadable or not UTF-8 is an empty section.
// Never fails.
std::string texto_do_registro(const std::filesystem::path& pasta_estado,
                              std::string_view versao_launcher);

// Creates the folder when missing (a failure there is ignored) and shows it; only a
// failure to start the file manager fails.
Resultado<void> abrir_pasta_do_registro(const std::filesystem::path& pasta_estado);

}  // namespace lirno::launcher
