// The files of a demo app's package: the demo program as its executable, the text it reads
// its name and version from, and a readme.
#pragma once

#include <string>
#include <vector>

#include "tests/apoio/pacote_teste.hpp"

namespace lirno::demo {

// Beside the executable: the app's id, name and version, one a line.
inline constexpr const char* kArquivoIdentidade = "app-demo.txt";

// The executable is named "<id>.exe", as the catalog entry says.
std::vector<teste::ArquivoDoPacote> arquivos_do_app(const std::string& id, const std::string& nome,
                                                    const std::string& versao);

}  // namespace lirno::demo
