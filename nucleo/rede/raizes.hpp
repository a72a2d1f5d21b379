// The agent's trust store: built-in roots found by subject name and parsed only when needed.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string_view>

namespace lirno::rede {

// A new store, owned by the caller: the built-in roots, each parsed the first time a chain
// asks for its subject name, plus every PEM certificate of `extra`, parsed at the first
// question. Creating it parses nothing; nothing of the system's own certificate stores is
// ever read. nullptr when out of memory.
X509_STORE* criar_loja_de_raizes(std::string_view extra);

// How many root certificates (built-in or extra) the stores of this process have parsed.
std::uint64_t raizes_lidas();

}  // namespace lirno::rede
