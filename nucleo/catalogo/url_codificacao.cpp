// Percent-encode sets and percent-decoding for the URL parser.
#include "nucleo/catalogo/url_codificacao.hpp"

namespace lirno::catalogo {

// Any byte outside printable ASCII (below 0x20 or above 0x7E) is encoded for every set, and the
// switch only adds each set's extra bytes. Usuario falls through to Caminho, and Caminho falls
// through to Consulta, so each set also tests the bytes of the set it builds on. ConsultaEspecial
// repeats Consulta's list and adds the apostrophe.
bool precisa_codificar(ConjuntoCodificacao conjunto, unsigned char b) {
  if (b < 0x20 || b > 0x7E) return true;
  switch (conjunto) {
    case ConjuntoCodificacao::Controles: return false;
    case ConjuntoCodificacao::Fragmento:
      return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case ConjuntoCodificacao::Usuario:
      // The range from '[' to ']' covers the three bytes '[', '\\' and ']'.
      if (b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= ']') ||
          b == '|')
        return true;
      [[fallthrough]];
    case ConjuntoCodificacao::Caminho:
      if (b == '?' || b == '^' || b == '`' || b == '{' || b == '}') return true;
      [[fallthrough]];
    case ConjuntoCodificacao::Consulta:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case ConjuntoCodificacao::ConsultaEspecial:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>' || b == '\'';
  }
  return true;
}

void codificar_byte(ConjuntoCodificacao conjunto, unsigned char b, std::string& saida) {
  if (!precisa_codificar(conjunto, b)) {
    saida.push_back(static_cast<char>(b));
    return;
  }
  // The high nibble picks the first digit and the low nibble the second. For example, '<' (0x3C)
  // gives 3 and 12, so it becomes "%3C".
  static constexpr char kHex[] = "0123456789ABCDEF";
  saida.push_back('%');
  saida.push_back(kHex[b >> 4]);
  saida.push_back(kHex[b & 0xF]);
}

void codificar(ConjuntoCodificacao conjunto, std::string_view texto, std::string& saida) {
  for (char c : texto) codificar_byte(conjunto, static_cast<unsigned char>(c), saida);
}

std::string decodificar_porcento(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // The test i + 2 < size keeps both digit reads inside the text. For example, "a%41" (size 4)
    // decodes to "aA", while a trailing "%4" or "%zz" is copied as it is. Decoding is one pass, so
    // "%2541" gives "%41", not "A".
    if (texto[i] == '%' && i + 2 < texto.size() && hex_ascii(texto[i + 1]) &&
        hex_ascii(texto[i + 2])) {
      saida.push_back(static_cast<char>(valor_hex(texto[i + 1]) * 16 + valor_hex(texto[i + 2])));
      i += 2;
    } else {
      saida.push_back(texto[i]);
    }
  }
  return saida;
}

}  // namespace lirno::catalogo
