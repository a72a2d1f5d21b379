// Percent-encoding helpers shared by the URL parser's pieces.
#pragma once

#include "nucleo/base/texto.hpp"
#include "plataforma/hex.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace lirno::catalogo {

// The byte sets that a URL component percent-encodes, each a superset of the one before.
enum class ConjuntoCodificacao : std::uint8_t {
  Controles,         // C0 controls and everything above "~"
  Fragmento,         // plus space " < > `
  Consulta,          // controls plus space " # < >
  ConsultaEspecial,  // plus '
  Caminho,           // query set plus ? ^ ` { }
  Usuario,           // path set plus / : ; = @ [ \ ] |
};

bool precisa_codificar(ConjuntoCodificacao conjunto, unsigned char byte);
// Appends one byte, percent-encoded ("%XX", upper-case hex) when the set asks for it.
void codificar_byte(ConjuntoCodificacao conjunto, unsigned char byte, std::string& saida);
void codificar(ConjuntoCodificacao conjunto, std::string_view texto, std::string& saida);
// Every "%XX" with two hex digits becomes its byte; any other "%" stays as it is.
std::string decodificar_porcento(std::string_view texto);

}  // namespace lirno::catalogo
