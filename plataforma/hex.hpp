// Hexadecimal digits, written and read in one place for every layer (the platform's
// registry files included, which cannot reach the core).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lirno {

// The digit's value, or -1 when the character is not a hexadecimal digit.
constexpr int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool hex_ascii(char c) { return valor_hex(c) >= 0; }

// Lower-case hexadecimal, two digits per byte.
inline std::string para_hex(std::span<const unsigned char> bytes) {
  static constexpr char d[] = "0123456789abcdef";
  std::string s(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    s[2 * i] = d[bytes[i] >> 4];
    s[2 * i + 1] = d[bytes[i] & 15];
  }
  return s;
}
inline std::string para_hex(std::string_view bytes) {
  return para_hex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// The bytes that lower- or upper-case hexadecimal stands for; none for an odd length or
// a character that is not a digit.
inline std::optional<std::string> bytes_de_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string s(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int alto = valor_hex(hex[2 * i]);
    const int baixo = valor_hex(hex[2 * i + 1]);
    if (alto < 0 || baixo < 0) return std::nullopt;
    s[i] = static_cast<char>((alto << 4) | baixo);
  }
  return s;
}

}  // namespace lirno
