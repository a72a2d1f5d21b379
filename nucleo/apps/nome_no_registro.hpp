// An app's name in the registry, which keys both its Uninstall entry and its file
// associations, and the display name those registrations show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lirno::apps {

inline constexpr std::string_view kTextoIdInseguro = "id de app inseguro para o registro";

// "Lirno." and the id's name part, then "." and the brand without its leading "Lirno-"
// repetitions when the brand is not exactly "Lirno". None for an id that is empty or
// holds anything but ASCII letters, digits and "-": such an id never names a key.
std::optional<std::string> nome_no_registro(std::string_view id, std::string_view marca);

// The app's display name, followed by " (Teste)" unless the brand is exactly "Lirno".
std::string nome_exibido(std::string_view nome, std::string_view marca);

}  // namespace lirno::apps
