// The agent's trust store: built-in roots found by subject name and parsed only when needed.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string_view>

namespace lirno::rede {

// A new store, owned by the caller: the built-in roots, each parsed the first time a chain
// asks for its subject name, plus every PEM certificate of `extra`, parsed now. Nothing of
// the system's own certificate stores is read. nullptr when out of memory.
X509_STORE* criar_loja_de_raizes(std::string_view extra);

// How many built-in roots this process has parsed so far, for every store together.
std::uint64_t raizes_embutidas_lidas();

}  // namespace lirno::rede
