// The root certificates built into the program (PEM text and an index), generated at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lirno::rede {

// Where one built-in root sits in the text, by the hash OpenSSL gives its subject name
// (X509_NAME_hash_ex: over the name's canonical form, as a hashed certificate folder).
struct RaizEmbutida {
  std::uint32_t hash_do_nome;
  std::uint32_t inicio;   // offset of its PEM block in raizes_embutidas()
  std::uint32_t tamanho;  // length of that block
};

// Every root certificate the HTTP agent trusts, as one PEM text.
std::string_view raizes_embutidas();
// One entry per readable certificate of that text, sorted by hash_do_nome.
std::span<const RaizEmbutida> indice_das_raizes();

}  // namespace lirno::rede
