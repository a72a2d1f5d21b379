// The test signer: minisign keys and signatures made at run time.
#include "tests/apoio/assinatura_teste.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lirno::teste {

namespace {

// sodium_init returns 0 on first success, 1 when the library is already initialised and -1 on
// failure, so every entry point can call this again at no cost; without the library no test can go
// on, hence the abort.
void preparar_sodium() {
  if (sodium_init() < 0) std::abort();
}

// Hashes the label's bytes followed by the single seed byte with unkeyed BLAKE2b, giving N bytes.
// The same label and seed always give the same bytes, and different labels give unrelated outputs
// for one seed, so a key's seed and its id differ.
template <std::size_t N>
std::array<unsigned char, N> derivar(std::string_view rotulo, std::uint8_t semente) {
  std::vector<unsigned char> entrada(rotulo.begin(), rotulo.end());
  entrada.push_back(semente);
  std::array<unsigned char, N> saida{};
  crypto_generichash(saida.data(), saida.size(), entrada.data(), entrada.size(), nullptr, 0);
  return saida;
}

// Reinterprets the characters as bytes without copying; the span is valid only while `dados` is.
std::span<const unsigned char> como_bytes(std::string_view dados) {
  return {reinterpret_cast<const unsigned char*>(dados.data()), dados.size()};
}

// Lays out 42 bytes: "Ed" at 0, the 8-byte id at 2 and the 32-byte public key at 10 (2 + 8 + 32 =
// 42). 42 bytes are 14 groups of three, so the Base64 text is 56 characters with no padding.
std::string texto_da_chave(const ChaveTeste& chave) {
  std::array<unsigned char, 42> bruto{};
  bruto[0] = 'E';
  bruto[1] = 'd';
  std::copy(chave.id.begin(), chave.id.end(), bruto.begin() + 2);
  std::copy(chave.publica.begin(), chave.publica.end(), bruto.begin() + 10);
  return base64(bruto);
}

// Ed25519 detached signature, always 64 bytes, so its length output is not asked for. For empty
// data a pointer to a static zero byte is passed instead, so no null pointer reaches libsodium;
// with length 0 that byte is not signed.
std::array<unsigned char, 64> assinar_bytes(const ChaveTeste& chave, const unsigned char* dados,
                                            std::size_t tamanho) {
  std::array<unsigned char, 64> assinatura{};
  static constexpr unsigned char kVazio = 0;
  crypto_sign_detached(assinatura.data(), nullptr, tamanho == 0 ? &kVazio : dados, tamanho,
                       chave.secreta.data());
  return assinatura;
}

}  // namespace

std::string base64(std::span<const unsigned char> bytes) {
  preparar_sodium();
  // The encoded length counts a terminating NUL, which is trimmed below. For example, 42 bytes
  // give 57 here and a 56-character result.
  const std::size_t tamanho =
      sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string saida(tamanho, '\0');
  sodium_bin2base64(saida.data(), saida.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  saida.resize(tamanho - 1);  // drop the terminating NUL
  return saida;
}

std::string ChaveTeste::arquivo_publico() const {
  // minisign shows the key id as a little-endian number in upper-case hexadecimal.
  std::string hex;
  char par[3];
  // `i-- > 0` walks the unsigned index from the last byte down to 0, which prints the id as a
  // little-endian number. Ids 01 02 … 08 give "0807060504030201". Each pass writes two digits and
  // a NUL into `par`.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(par, sizeof par, "%02X", id[i]);
    hex += par;
  }
  return "untrusted comment: minisign public key " + hex + "\n" + publica_base64 + "\n";
}

// Both the 32-byte key seed and the 8-byte id come from `semente` under different labels, so one
// byte fixes the whole key.
ChaveTeste chave_de_teste(std::uint8_t semente) {
  preparar_sodium();
  ChaveTeste chave;
  const auto origem = derivar<crypto_sign_SEEDBYTES>("lirno chave de teste", semente);
  crypto_sign_seed_keypair(chave.publica.data(), chave.secreta.data(), origem.data());
  chave.id = derivar<8>("lirno id de teste", semente);
  chave.publica_base64 = texto_da_chave(chave);
  return chave;
}

ChaveTeste chave_de_semente(std::span<const unsigned char, 32> semente,
                            const std::array<unsigned char, 8>& id) {
  preparar_sodium();
  ChaveTeste chave;
  crypto_sign_seed_keypair(chave.publica.data(), chave.secreta.data(), semente.data());
  chave.id = id;
  chave.publica_base64 = texto_da_chave(chave);
  return chave;
}

// Taken by value: the key pair is unchanged, so its signatures still verify under the original
// public key while carrying the new id.
ChaveTeste com_id(ChaveTeste chave, const std::array<unsigned char, 8>& id) {
  chave.id = id;
  chave.publica_base64 = texto_da_chave(chave);
  return chave;
}

std::string PartesAssinatura::linha_assinatura() const {
  // 74 = 2 algorithm bytes + 8 id bytes + 64 signature bytes, at offsets 0, 2 and 10.
  std::array<unsigned char, 74> bruto{};
  std::copy(algoritmo.begin(), algoritmo.end(), bruto.begin());
  std::copy(id.begin(), id.end(), bruto.begin() + 2);
  std::copy(assinatura.begin(), assinatura.end(), bruto.begin() + 10);
  return base64(bruto);
}

std::string PartesAssinatura::linha_global() const { return base64(assinatura_global); }

std::string PartesAssinatura::texto() const {
  return linha_nao_confiavel + fim_de_linha + linha_assinatura() + fim_de_linha +
         "trusted comment: " + comentario_confiavel + fim_de_linha + linha_global() + fim_de_linha;
}

// The global signature covers the signature bytes followed by the trusted comment text, but not
// the algorithm or id. It has to be redone after a test changes either of those, or the fourth
// line no longer matches.
void reassinar_global(const ChaveTeste& chave, PartesAssinatura& partes) {
  std::vector<unsigned char> global(partes.assinatura.begin(), partes.assinatura.end());
  global.insert(global.end(), partes.comentario_confiavel.begin(),
                partes.comentario_confiavel.end());
  partes.assinatura_global = assinar_bytes(chave, global.data(), global.size());
}

PartesAssinatura partes_assinadas(const ChaveTeste& chave, std::span<const unsigned char> dados,
                                  std::string_view comentario_confiavel, bool legado) {
  preparar_sodium();
  PartesAssinatura partes;
  partes.id = chave.id;
  partes.comentario_confiavel = std::string(comentario_confiavel);
  // The legacy path signs the data itself and sets "Ed". Otherwise `algoritmo` keeps its "ED"
  // default and a 64-byte BLAKE2b digest of the data is signed; empty data again hashes through a
  // static byte so that no null pointer is passed.
  if (legado) {
    partes.algoritmo = {'E', 'd'};
    partes.assinatura = assinar_bytes(chave, dados.data(), dados.size());
  } else {
    std::array<unsigned char, 64> resumo{};
    static constexpr unsigned char kVazio = 0;
    crypto_generichash(resumo.data(), resumo.size(), dados.empty() ? &kVazio : dados.data(),
                       dados.size(), nullptr, 0);
    partes.assinatura = assinar_bytes(chave, resumo.data(), resumo.size());
  }
  // Must come last, because it covers the signature made just above.
  reassinar_global(chave, partes);
  return partes;
}

PartesAssinatura partes_assinadas(const ChaveTeste& chave, std::string_view dados,
                                  std::string_view comentario_confiavel, bool legado) {
  return partes_assinadas(chave, como_bytes(dados), comentario_confiavel, legado);
}

std::string assinar(const ChaveTeste& chave, std::string_view dados,
                    std::string_view comentario_confiavel, bool legado) {
  return partes_assinadas(chave, dados, comentario_confiavel, legado).texto();
}

std::string assinar(const ChaveTeste& chave, std::span<const unsigned char> dados,
                    std::string_view comentario_confiavel, bool legado) {
  return partes_assinadas(chave, dados, comentario_confiavel, legado).texto();
}

}  // namespace lirno::teste
