// The running executable's path, read once from /proc/self/exe.
#include <system_error>

#include "plataforma/executavel.hpp"

namespace lirno::plataforma {

const std::filesystem::path& caminho_do_executavel() {
  static const std::filesystem::path caminho = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
  }();
  return caminho;
}

}  // namespace lirno::plataforma
