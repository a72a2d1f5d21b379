// Small registry routines under HKEY_CURRENT_USER shared by the Uninstall entry and the
// file associations: typed reads and writes, value-name lists and subtree deletion. Every
// failure to change the registry becomes Erro::Sistema with the system's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"
#include "plataforma/registro.hpp"

namespace lirno::apps {

// "a\b": a key path with one more component.
std::string juntar_chave(std::string_view chave, std::string_view sub);

// A value that reads as text (REG_SZ or REG_EXPAND_SZ); none when the key or value is
// missing, of another type, or the registry cannot be read.
std::optional<std::string> ler_texto(const plataforma::Registro& registro, std::string_view chave,
                                     std::string_view nome);

// One REG_SZ write, the key created when missing.
Resultado<void> gravar_texto(plataforma::Registro& registro, std::string_view chave,
                             std::string_view nome, std::string_view texto);
// One REG_DWORD write, the key created when missing.
Resultado<void> gravar_numero(plataforma::Registro& registro, std::string_view chave,
                              std::string_view nome, std::uint32_t numero);

// The value names of a key that decode as text, sorted by byte order; none when the key
// does not open. Names, not data: the REG_NONE values under OpenWithProgids count.
std::optional<std::vector<std::string>> nomes_de_valores(const plataforma::Registro& registro,
                                                         std::string_view chave);

// True only when the key opens and its sorted value names equal `esperados` (sorted)
// exactly, byte for byte.
bool nomes_iguais(const plataforma::Registro& registro, std::string_view chave,
                  const std::vector<std::string>& esperados);

// Deletes the key with its whole subtree; a missing key is success.
Resultado<void> apagar_arvore(plataforma::Registro& registro, std::string_view chave);

// One ProgID: its default value and "FriendlyTypeName" (both the friendly name), then the
// "DefaultIcon" and the "shell\open\command" defaults, in that order.
Resultado<void> gravar_progid(plataforma::Registro& registro, std::string_view progid,
                              std::string_view nome_amigavel, std::string_view icone,
                              std::string_view comando);

}  // namespace lirno::apps
