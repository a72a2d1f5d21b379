// The SHA-256 of bytes handed over piece by piece: an unpacked file as it is written, a
// package as it downloads.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lirno::apps {

class ResumoSha256 {
 public:
  ResumoSha256();
  ~ResumoSha256();
  ResumoSha256(ResumoSha256&&) noexcept;
  ResumoSha256& operator=(ResumoSha256&&) noexcept;

  void somar(std::string_view bytes);
  void somar(std::span<const unsigned char> bytes);
  // The digest of everything added, as 64 lower-case hex digits; call once.
  std::string hex();

 private:
  struct Contexto;
  std::unique_ptr<Contexto> ctx_;
};

}  // namespace lirno::apps
