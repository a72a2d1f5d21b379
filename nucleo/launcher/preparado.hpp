// The staged new launcher that the service hands to the swap.
#pragma once

#include <filesystem>
#include <string>

namespace lirno::launcher {

struct LauncherPreparado {
  std::filesystem::path executavel;  // the new executable in the staging folder
  std::string versao;                // the catalog's launcher version, as written there
  std::string sha256;                // lower-case hex digest of the new executable
  std::filesystem::path pasta_estado;
  bool operator==(const LauncherPreparado&) const = default;
};

}  // namespace lirno::launcher
