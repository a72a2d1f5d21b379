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
