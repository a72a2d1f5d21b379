// The registry key paths the launcher reads and writes, named once. The native-messaging
// paths end with a separator: the host's name follows.
#pragma once

#include <string_view>

namespace lirno::plataforma::chave {

inline constexpr std::string_view kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr std::string_view kDesinstalar =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kClasses = "Software\\Classes\\";
inline constexpr std::string_view kMarca = "Software\\Lirno\\";

inline constexpr std::string_view kNmChrome = "Software\\Google\\Chrome\\NativeMessagingHosts\\";
inline constexpr std::string_view kNmEdge = "Software\\Microsoft\\Edge\\NativeMessagingHosts\\";
// Where a machine-wide registration of a host would be found.
inline constexpr std::string_view kNmDaMaquina[] = {
    "SOFTWARE\\Google\\Chrome\\NativeMessagingHosts\\",
    "SOFTWARE\\WOW6432Node\\Google\\Chrome\\NativeMessagingHosts\\",
    "SOFTWARE\\Microsoft\\Edge\\NativeMessagingHosts\\",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Edge\\NativeMessagingHosts\\",
};
inline constexpr std::string_view kPoliticaChrome = "SOFTWARE\\Policies\\Google\\Chrome";
inline constexpr std::string_view kPoliticaEdge = "SOFTWARE\\Policies\\Microsoft\\Edge";

}  // namespace lirno::plataforma::chave

// File associations: "Open with" entries, ProgIDs and the app's capabilities.
namespace lirno::plataforma::chave {

inline constexpr std::string_view kAplicacoes = "Software\\Classes\\Applications\\";
inline constexpr std::string_view kAssociacoes = "Software\\Lirno\\Associacoes\\";
inline constexpr std::string_view kAplicacoesRegistradas = "Software\\RegisteredApplications";
// Subkeys and their paths below a ProgID, an Applications entry or an association key.
inline constexpr std::string_view kIconePadrao = "DefaultIcon";
inline constexpr std::string_view kComandoAbrir = "shell\\open\\command";
inline constexpr std::string_view kTiposSuportados = "SupportedTypes";
inline constexpr std::string_view kCapacidades = "Capabilities";
inline constexpr std::string_view kAssociacoesDeArquivo = "Capabilities\\FileAssociations";
inline constexpr std::string_view kAbrirComProgids = "OpenWithProgids";

}  // namespace lirno::plataforma::chave
