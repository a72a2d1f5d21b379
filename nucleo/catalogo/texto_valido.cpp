// The display-text rule: single line, no invisible or special characters, already NFC.
#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/regras.hpp"

namespace lirno::catalogo {

namespace {

// The White_Space property, which utf8proc does not expose.
bool espaco_branco(char32_t c) {
  // Used only on the first and last characters, so inner spaces are allowed, but a leading or
  // trailing one, plain or special, is refused.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Controls, special spaces, invisible format and bidirectional controls, variation
// selectors, tags and private use.
bool caractere_recusado(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x600 && c <= 0x605) ||
         c == 0x61C || c == 0x6DD || c == 0x70F || (c >= 0x890 && c <= 0x891) || c == 0x8E2 ||
         c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 ||
         (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF) || c >= 0xF0000;
}

bool ja_em_nfc(std::string_view texto) {
  utf8proc_uint8_t* nfc = nullptr;
  // STABLE with COMPOSE yields the NFC form in a new buffer, released with free below; the text is
  // in NFC exactly when that form matches it byte for byte.
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(texto.data()),
                   static_cast<utf8proc_ssize_t>(texto.size()), &nfc,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  // A negative result is utf8proc's error code; the text then counts as not in NFC.
  if (n < 0) return false;
  const bool igual = static_cast<std::size_t>(n) == texto.size() &&
                     std::memcmp(nfc, texto.data(), texto.size()) == 0;
  std::free(nfc);
  return igual;
}

}  // namespace

bool texto_valido(std::string_view texto, std::size_t maximo) {
  if (texto.empty()) return false;
  std::vector<char32_t> cps;
  // Each scalar value takes at least one byte, so the byte count bounds the number of values.
  cps.reserve(texto.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(texto.data());
  auto resta = static_cast<utf8proc_ssize_t>(texto.size());
  bool ascii = true;
  while (resta > 0) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t lido = utf8proc_iterate(p, resta, &cp);
    if (lido <= 0) return false;  // not UTF-8
    p += lido;
    resta -= lido;
    cps.push_back(static_cast<char32_t>(cp));
    if (cp >= 0x80) ascii = false;
  }
  // The limit counts scalar values: with maximo 3, "ééé" passes although it is six bytes.
  if (cps.size() > maximo) return false;
  if (espaco_branco(cps.front()) || espaco_branco(cps.back())) return false;

  int marcas_seguidas = 0;
  for (char32_t c : cps) {
    if (caractere_recusado(c)) return false;
    // Every ASCII character has combining class 0, so the lookup is skipped for ASCII text; a
    // fourth mark in a row makes the text invalid.
    if (!ascii && utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class != 0) {
      if (++marcas_seguidas > 3) return false;
    } else {
      marcas_seguidas = 0;
    }
  }
  // ASCII text is always in NFC.
  return ascii || ja_em_nfc(texto);
}

}  // namespace lirno::catalogo
