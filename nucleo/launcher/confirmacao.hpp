// The new process's confirmation of a swap, and the start-up check that clears a swap's
// leftovers and rolls back one that was never confirmed.
#pragma once

#include <filesystem>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::launcher {

// Whether the token is 32 lower-case hexadecimal digits.
bool token_valido(std::string_view token);

// Accepts the hand-over when "launcher-troca-pendente" holds exactly the token, ":" and
// `versao`: deletes it and makes "launcher-pronto" hold `versao_atual` (written beside it
// and renamed into place, so that the old process never reads half a version). False, with
// nothing changed, when the token or the marker does not match.
Resultado<bool> confirmar_troca(const std::filesystem::path& pasta_estado, std::string_view versao,
                                std::string_view token, std::string_view versao_atual);

// Run once at start-up by a launcher started from `exe`. Removes the ".new", ".rejeitado"
// and ".lixo-" leftovers beside it; with a ".old" beside it, either the swap to
// `versao_atual` was confirmed (".old" goes, false: "launcher-pronto" and "launcher-tentado"
// both hold `versao_atual`) or it never was: the running version is marked tried, the old
// executable is put back at `exe` and the answer is true (the caller starts `exe` again and
// ends). Does nothing, answering false, while another live process
// holds the swap lock: a swap is running and must not be undone underneath it.
Resultado<bool> verificar_troca_na_partida(const std::filesystem::path& exe,
                                           std::string_view versao_atual,
                                           const std::filesystem::path& pasta_estado);

}  // namespace lirno::launcher
