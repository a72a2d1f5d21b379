// The launcher's own shortcuts: a shell link to the installed executable, described by
// the product name, starting in the install folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::instalacao {

// Writes the link file `atalho` (its folder created with its parents, an existing file
// replaced) for the existing target `alvo`, taken by its canonical path, with `descricao`
// as its description and the target's folder as its working folder; no arguments, no icon.
// Failures are Sistema with the system's text.
Resultado<void> escrever_atalho(const std::filesystem::path& atalho,
                                const std::filesystem::path& alvo, std::string_view descricao);

}  // namespace lirno::instalacao
