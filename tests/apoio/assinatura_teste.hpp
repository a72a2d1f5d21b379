// Test-only minisign signer: reproducible key pairs and signature files, correct or
// deliberately broken, for the tests of everything that checks a signature.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lirno::teste {

struct ChaveTeste {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, 32> publica{};
  std::array<unsigned char, 64> secreta{};  // libsodium's form: seed followed by public key
  std::string publica_base64;               // the 56-character key text ("Ed", id, key)

  // The content of a minisign ".pub" file for this key.
  std::string arquivo_publico() const;
};

// The same seed always gives the same key; different seeds give different keys and ids.
ChaveTeste chave_de_teste(std::uint8_t semente);

// A key made from 32 bytes of seed, with this key id (the demo's fresh keys).
ChaveTeste chave_de_semente(std::span<const unsigned char, 32> semente,
                            const std::array<unsigned char, 8>& id);

// The same key under another key id (its text updated): signatures it makes carry
// that id, so it stands for "another key with the same id".
ChaveTeste com_id(ChaveTeste chave, const std::array<unsigned char, 8>& id);

// The pieces of a signature file, so that a test can break any one of them.
struct PartesAssinatura {
  std::string linha_nao_confiavel = "untrusted comment: assinatura de teste";
  std::array<unsigned char, 2> algoritmo{'E', 'D'};
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, 64> assinatura{};
  std::string comentario_confiavel;
  std::array<unsigned char, 64> assinatura_global{};
  std::string fim_de_linha = "\n";

  // Base64 of algorithm, id and signature (line 2).
  std::string linha_assinatura() const;
  // Base64 of the global signature (line 4).
  std::string linha_global() const;
  // The four lines, each ended by fim_de_linha.
  std::string texto() const;
};

// Prehashed ("ED") by default; `legado` signs the data itself under "Ed".
PartesAssinatura partes_assinadas(const ChaveTeste& chave, std::span<const unsigned char> dados,
                                  std::string_view comentario_confiavel, bool legado = false);
PartesAssinatura partes_assinadas(const ChaveTeste& chave, std::string_view dados,
                                  std::string_view comentario_confiavel, bool legado = false);

// Signs the parts' signature bytes and trusted comment again with `chave`, after a test
// changed them.
void reassinar_global(const ChaveTeste& chave, PartesAssinatura& partes);

// A complete ".minisig" text.
std::string assinar(const ChaveTeste& chave, std::string_view dados,
                    std::string_view comentario_confiavel, bool legado = false);
std::string assinar(const ChaveTeste& chave, std::span<const unsigned char> dados,
                    std::string_view comentario_confiavel, bool legado = false);

// Standard Base64 with padding.
std::string base64(std::span<const unsigned char> bytes);

}  // namespace lirno::teste
