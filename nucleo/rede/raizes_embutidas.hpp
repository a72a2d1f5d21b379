// The root certificates built into the program (PEM text), generated at build time.
#pragma once

#include <string_view>

namespace lirno::rede {

// Every root certificate the HTTP agent trusts, as one PEM text.
std::string_view raizes_embutidas();

}  // namespace lirno::rede
