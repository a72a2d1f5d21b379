// Starting an installed app after checking its executable, going back to the previous
// version (or switching the app off) when a new version fails its first start, and the
// operations that open an installer page, an app's link or its folder.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

// Starts the installed app `id` (the caller holds the operation lock). Refuses a component
// (NaoAbre), a disabled app (Desabilitado) and an executable whose digest differs from the
// expected one or that cannot be read (IntegridadeFalhou); the expected digest is the
// catalog package's while the catalog lists the installed version, else the record's. A
// start marks the app healthy, saves and cleans old versions; a failed first start of a
// version that never ran goes back or switches the app off (voltar_ou_desabilitar).
Resultado<void> abrir_instalado(operacao::ContextoOperacao& ctx, std::string_view id);

// After a failed first start: returns the app to its previous version when that version is
// still intact on disk and not below the catalog's minimum, else marks the app disabled and
// removes its file associations. Saves the state; no record is success.
Resultado<void> voltar_ou_desabilitar(operacao::ContextoOperacao& ctx, std::string_view id);

// Opens the official installer page of an app the launcher adopts, after checking it.
Resultado<void> abrir_instalador(operacao::ContextoOperacao& ctx, std::string_view id);

// The host of the app's checked link and the link itself.
Resultado<std::pair<std::string, std::string>> ver_link(const operacao::ContextoOperacao& ctx,
                                                        std::string_view id, std::string_view qual);
// Opens the app's checked link.
Resultado<void> abrir_link(const operacao::ContextoOperacao& ctx, std::string_view id,
                           std::string_view qual);

// Shows the installed version's folder (an adoptable app's install folder) in the file
// manager; AppDesconhecido when there is no record or no such folder.
Resultado<void> mostrar_pasta(const operacao::ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::apps
