// The small, pure rules that decide whether a value taken from the catalog may be used
// as a web address, a link, a display text, a file name or path, an app id or a package.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"

namespace lirno::catalogo {

// Windows device names, refused as the first part of a name component.
inline constexpr std::array<std::string_view, 22> NOMES_DE_DISPOSITIVO{
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};

// An https address on one of the allowed hosts (exact match). Failure: UrlRecusada with
// the rule's words, ": " and the address.
Resultado<void> validar_url(std::string_view endereco, const std::vector<std::string>& hosts);

// A link shown and opened for the user: on success, the link in normal form.
Resultado<std::string> validar_link(std::string_view link, const std::vector<std::string>& hosts);

// A plain single-line display text of at most `maximo` characters (scalar values).
bool texto_valido(std::string_view texto, std::size_t maximo);

// A relative path whose every "/"-separated piece is a safe Windows name component.
bool caminho_relativo_seguro(std::string_view caminho);
bool componentes_seguros(std::string_view caminho);
bool componente_seguro(std::string_view nome);

// 2 to 32 bytes of a-z, 0-9 and "-", starting with a letter.
bool id_valido(std::string_view id);

// The checks of one package record: its address first (UrlRecusada), then the
// executable's path, the digests and the sizes (CatalogoInvalido).
Resultado<void> validar_pacote(const Pacote& pacote, const std::vector<std::string>& hosts,
                               std::uint64_t teto_download, std::uint64_t teto_descompactado);

}  // namespace lirno::catalogo
