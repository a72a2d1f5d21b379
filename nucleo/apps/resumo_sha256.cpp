// Incremental SHA-256 over OpenSSL's EVP interface (the CPU's SHA instructions when present).
#include "nucleo/apps/resumo_sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

#include "nucleo/base/utilidades.hpp"

namespace lirno::apps {

struct ResumoSha256::Contexto {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Contexto() { EVP_MD_CTX_free(md); }
};

// A digest that cannot be set up or fed means the library is broken: there is no result to
// give, and going on would accept data unchecked.
ResumoSha256::ResumoSha256() : ctx_(std::make_unique<Contexto>()) {
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1) std::abort();
}

ResumoSha256::~ResumoSha256() = default;
ResumoSha256::ResumoSha256(ResumoSha256&&) noexcept = default;
ResumoSha256& ResumoSha256::operator=(ResumoSha256&&) noexcept = default;

void ResumoSha256::somar(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()) != 1) std::abort();
}

void ResumoSha256::somar(std::span<const unsigned char> bytes) {
  if (EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()) != 1) std::abort();
}

std::string ResumoSha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx_->md, md.data(), &n) != 1) std::abort();
  return para_hex(std::span<const unsigned char>(md.data(), n));
}

}  // namespace lirno::apps
