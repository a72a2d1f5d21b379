// Text helpers: display escaping, UTF-8 checks, line splitting, trimming.
#include "nucleo/base/texto.hpp"

#include <utf8proc.h>

#include <vector>

namespace lirno {

namespace {
struct Ponto {
  char32_t cp;
  std::size_t tamanho;  // bytes taken from the text
};

// Invalid or truncated input yields U+FFFD over exactly one byte, so every loop that calls this
// always advances.
Ponto decodificar(std::string_view s, std::size_t i) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) return {0xFFFD, 1};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

void codificar(char32_t cp, std::string& s) {
  // Four bytes hold the UTF-8 form of any code point.
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  s.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// Cased letters only (upper, lower and title case); these decide the final-sigma context.
bool letra_com_caixa(char32_t cp) {
  auto c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return c == UTF8PROC_CATEGORY_LU || c == UTF8PROC_CATEGORY_LL || c == UTF8PROC_CATEGORY_LT;
}
}  // namespace

bool espaco_branco(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// If the text is all blank, ini reaches the end and fim equals it, so the result is empty; "  a b
// " gives "a b".
std::string_view aparar(std::string_view t) {
  std::size_t ini = 0;
  while (ini < t.size()) {
    Ponto p = decodificar(t, ini);
    if (!espaco_branco(p.cp)) break;
    ini += p.tamanho;
  }
  std::size_t fim = ini;  // end of the last non-blank code point
  // Walks forward from ini; each non-blank point moves fim past itself, so inner blanks stay and
  // trailing ones fall outside.
  for (std::size_t i = ini; i < t.size();) {
    Ponto p = decodificar(t, i);
    i += p.tamanho;
    if (!espaco_branco(p.cp)) fim = i;
  }
  return t.substr(ini, fim - ini);
}

std::string minusculas(std::string_view t) {
  // Decodes the whole text first because the sigma rule looks at the code points on both sides.
  std::vector<char32_t> cps;
  cps.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    Ponto p = decodificar(t, i);
    cps.push_back(p.cp);
    i += p.tamanho;
  }
  std::string s;
  s.reserve(t.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (cp < 0x80) {
      s += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    } else if (cp == 0x130) {  // capital I with dot: the one multi-character mapping
      s += "i\xCC\x87";
    } else if (cp == 0x3A3) {  // capital sigma: final form at the end of a word
      // Only the immediate neighbours count: in ΟΔΟΣ the last Σ follows a letter and precedes
      // none, so it becomes ς; a Σ standing alone becomes σ.
      bool depois_de_letra = i > 0 && letra_com_caixa(cps[i - 1]);
      bool antes_de_letra = i + 1 < cps.size() && letra_com_caixa(cps[i + 1]);
      codificar(depois_de_letra && !antes_de_letra ? 0x3C2 : 0x3C3, s);
    } else {
      codificar(static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))), s);
    }
  }
  return s;
}

bool utf8_valido(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(t[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t minimo;
    std::uint32_t cp;
    // Lead bytes C0, C1 and F5 to FF are refused outright, since they can only start overlong or
    // out-of-range forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1, minimo = 0x80, cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2, minimo = 0x800, cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3, minimo = 0x10000, cp = b0 & 0x07u;
    } else {
      return false;
    }
    // Fewer than extra bytes left after the lead means a truncated sequence.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(t[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // Catches the remaining overlong forms, e.g. E0 80 80 decodes to 0, below 0x800.
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Example: a\r\nb\n gives ["a", "b"], a\n\nb gives ["a", "", "b"], and an empty text gives no
// lines.
std::vector<std::string_view> linhas_de_texto(std::string_view t) {
  std::vector<std::string_view> r;
  while (!t.empty()) {
    const auto fim = t.find('\n');
    std::string_view l = t.substr(0, fim);
    // A carriage return is dropped only when a line feed ends the line, so a last line without one
    // keeps its trailing carriage return.
    if (fim != std::string_view::npos && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    r.push_back(l);
    if (fim == std::string_view::npos) break;
    t.remove_prefix(fim + 1);
  }
  return r;
}

}  // namespace lirno
