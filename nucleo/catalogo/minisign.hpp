// minisign signatures: decoding of public keys and signature files, and their
// verification (Ed25519 over the BLAKE2b-512 digest of the data; legacy refused).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::catalogo {

// The verifier's descriptions; they end up in the refusal texts and the records.
inline constexpr std::string_view kCodificacaoInvalida = "Invalid encoding in minisign data";
inline constexpr std::string_view kAlgoritmoNaoSuportado =
    "This signature algorithm is not supported by this implementation";
inline constexpr std::string_view kOutraChave =
    "The signature was created with a different key than the one provided";
inline constexpr std::string_view kAlgoritmoInesperado = "Unexpected signature algorithm";
inline constexpr std::string_view kVerificacaoFalhou = "The signature verification failed";

struct ChavePublica {
  std::array<unsigned char, 2> algoritmo{};  // "Ed" (or "ED")
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, 32> chave{};
};

struct AssinaturaMinisign {
  std::array<unsigned char, 2> algoritmo{};  // "ED" prehashed, "Ed" legacy
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, 64> assinatura{};
  std::string comentario_confiavel;  // as it stands after "trusted comment: "
  std::array<unsigned char, 64> assinatura_global{};

  bool prehash() const { return algoritmo[0] == 'E' && algoritmo[1] == 'D'; }
};

// Decodes a public key text (Base64 of 42 bytes; blanks and line breaks around it
// are trimmed). A failure is AssinaturaRecusada carrying the bare description.
Resultado<ChavePublica> ler_chave_publica(std::string_view texto);

// Decodes a ".minisig" text. A legacy ("Ed") signature decodes fine: it is refused
// by the verification, after the key id check, so that a legacy signature made by
// another key reports the key mismatch. Only algorithm bytes other than "Ed"/"ED"
// make the text unreadable. A failure is AssinaturaRecusada with the bare description.
Resultado<AssinaturaMinisign> ler_assinatura(std::string_view texto);

// Checks `assinatura` against `chave` over `dados`; the trusted comment on success.
// Every failure is AssinaturaRecusada. `dados` is hashed in place, never copied.
Resultado<std::string> verificar_assinatura(std::string_view chave, std::string_view assinatura,
                                            std::span<const unsigned char> dados);
Resultado<std::string> verificar_assinatura(std::string_view chave, std::string_view assinatura,
                                            std::string_view dados);

// Tries each key in order; the first that verifies gives the trusted comment,
// otherwise the last key's failure ("nenhuma raiz configurada" with no keys).
Resultado<std::string> verificar_com_raizes(std::span<const std::string> chaves,
                                            std::string_view assinatura,
                                            std::span<const unsigned char> dados);
Resultado<std::string> verificar_com_raizes(std::span<const std::string> chaves,
                                            std::string_view assinatura, std::string_view dados);

// The BLAKE2b-512 digest that a prehashed signature signs, taken piece by piece while the
// data arrives, so that a large download is never read a second time.
class ResumoMinisign {
 public:
  ResumoMinisign();
  ~ResumoMinisign();
  ResumoMinisign(ResumoMinisign&&) noexcept;
  ResumoMinisign& operator=(ResumoMinisign&&) noexcept;
  void somar(std::span<const unsigned char> dados);
  // The digest of everything added; call once.
  std::array<unsigned char, 64> concluir();

 private:
  struct Estado;  // libsodium's hashing state
  std::unique_ptr<Estado> estado_;
};

// verificar_assinatura and verificar_com_raizes for data whose digest was taken with
// ResumoMinisign: the same checks, in the same order, with the same failures.
Resultado<std::string> verificar_assinatura_do_resumo(std::string_view chave,
                                                      std::string_view assinatura,
                                                      const std::array<unsigned char, 64>& resumo);
Resultado<std::string> verificar_com_raizes_do_resumo(std::span<const std::string> chaves,
                                                      std::string_view assinatura,
                                                      const std::array<unsigned char, 64>& resumo);

}  // namespace lirno::catalogo
