// The key hash of the embedded asset table, shared by the build tool and the run-time lookup.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lirno::ativos {

// FNV-1a over the key, seeded, with a final avalanche so that nearby seeds give unrelated
// slots (the table's displacements are just seeds tried one after another).
constexpr std::uint64_t espalhar(std::string_view chave, std::uint64_t semente) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (semente * 0x9e3779b97f4a7c15ULL);
  for (const char c : chave) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// A perfect-hash index over a fixed set of keys: the key's bucket gives a displacement, the
// displaced hash gives the slot, and the slot names the one entry that may hold the key.
struct IndicePerfeito {
  std::span<const std::uint32_t> deslocamentos;  // one per bucket
  std::span<const std::int32_t> slots;           // entry index, or -1 for an empty slot
};

constexpr std::size_t balde_de(const IndicePerfeito& i, std::string_view chave) {
  return espalhar(chave, 0) % i.deslocamentos.size();
}

// The one entry that may hold `chave`, or -1; the caller still compares the stored key.
constexpr std::int32_t candidato(const IndicePerfeito& i, std::string_view chave) {
  if (i.deslocamentos.empty() || i.slots.empty()) return -1;
  const std::uint64_t d = i.deslocamentos[balde_de(i, chave)];
  return i.slots[espalhar(chave, d) % i.slots.size()];
}

}  // namespace lirno::ativos
