// The in-use test of an app folder, the three ways the service starts another program,
// and the resolution of one of an app's links.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"

namespace lirno::apps {

// True when a program started from the folder (or below it) is running. Never fails:
// a folder that cannot be listed is not in use, an entry that cannot be read is.
// Links inside the folder are neither followed nor tested.
bool pasta_em_uso(const std::filesystem::path& pasta);

// Starts the executable with no arguments, detached; never waited for.
Resultado<void> iniciar_programa(const std::filesystem::path& executavel);

// Shows the folder in the user's file manager.
Resultado<void> mostrar_no_explorer(const std::filesystem::path& pasta);

// Opens the web address in the user's default browser.
Resultado<void> abrir_endereco(std::string_view endereco);

// The checked link "site", "novidades" or "extensao" of the app with that id in the
// given catalog (in force or expired): AppDesconhecido with the id when the app, its
// presentation, the link name or the link is missing; UrlRecusada from the link rule.
Resultado<std::string> resolver_link(const std::optional<catalogo::Catalogo>& catalogo,
                                     const Configuracao& configuracao, std::string_view id,
                                     std::string_view nome_link);

}  // namespace lirno::apps
