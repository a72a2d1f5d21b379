// The launcher's own registry values under HKEY_CURRENT_USER: its Uninstall entry, its
// registration under the brand key, its URL protocol and its autostart value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "plataforma/registro.hpp"

namespace lirno::instalacao {

inline constexpr std::string_view kPublicadorDoLauncher = kMarca;
inline constexpr std::string_view kCapacidades = "atualizar-app";
inline constexpr std::string_view kArgumentoDesinstalar = "--desinstalar";
inline constexpr std::string_view kArgumentoSilencioso = "--silencioso";
inline constexpr std::string_view kArgumentoBandeja = "--bandeja";

// The file's size in KiB rounded down; 4294967295 when that does not fit, 0 when the size
// cannot be read.
std::uint32_t tamanho_em_kb(const std::filesystem::path& arquivo);

// The ten values of the Uninstall entry, in their fixed order, the key created when
// missing; other values of the key are left alone. The first failing write ends it.
Resultado<void> escrever_entrada_desinstalar(plataforma::Registro& registro,
                                             const LocaisDoLauncher& locais);
// "Caminho", "Versao" and "Capacidades" under the brand key, in this order.
Resultado<void> registrar_launcher(plataforma::Registro& registro, const LocaisDoLauncher& locais);
// The URL protocol key: "URL Protocol", its default, "DefaultIcon" and the open command.
Resultado<void> registrar_protocolo(plataforma::Registro& registro, const LocaisDoLauncher& locais);

// The autostart value's data: the quoted installed executable, then " --bandeja".
std::string comando_de_autoinicio(const LocaisDoLauncher& locais);
// On: writes the Run value (the key created when missing), replacing an older one. Off:
// deletes it; a missing Run key or value is success.
Resultado<void> definir_autoinicio(plataforma::Registro& registro, const LocaisDoLauncher& locais,
                                   bool ativo);
// Whether the Run value is a text holding the installed executable's path exactly (letter
// case included); false when it is missing, of another type or unreadable.
bool autoinicio_ativo(const plataforma::Registro& registro, const LocaisDoLauncher& locais);

}  // namespace lirno::instalacao
