// The running executable's path, read once at start.
#pragma once

#include <filesystem>

namespace lirno::plataforma {

// Empty when the system cannot tell.
const std::filesystem::path& caminho_do_executavel();

}  // namespace lirno::plataforma
