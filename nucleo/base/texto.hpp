// Small Unicode helpers shared by the configuration, the path comparison and the
// catalog's text rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lirno {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool utf8_valido(std::string_view texto);
// The lines of a text file: split at line feeds, a carriage return before one dropped,
// and a final line feed ending the last line rather than starting an empty one.
std::vector<std::string_view> linhas_de_texto(std::string_view texto);
// The Unicode White_Space property.
bool espaco_branco(char32_t cp);
// The text without leading and trailing Unicode white space.
std::string_view aparar(std::string_view texto);
// The full Unicode lower-case mapping; invalid UTF-8 becomes U+FFFD.
std::string minusculas(std::string_view texto);

}  // namespace lirno
