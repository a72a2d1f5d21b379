// The operations that change which apps are installed and in which version: installing an
// app with the components it requires, updating several apps one after the other, and
// repairing an installed app from a fresh download.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kMotivoDireto = "direto";
inline constexpr std::string_view kPrefixoMotivoRequer = "requer:";

// "requer:<id>": the reason a component holds while the app `id` requires it.
std::string motivo_requer(std::string_view id);

// Installs the catalog app `id` for the user, first the components it requires (each with
// the reason "requer:<id>"), then the app itself ("direto"). Components that are missing
// and not in `confirmou` are refused with ConfirmacaoNecessaria listing them in catalog
// order, before anything changes. A component held only as a requirement gains "direto"
// without a download. A failure undoes what this call did to the requirements: the ones
// it installed are removed, and no component keeps a reason naming the app. Runs under the
// operation lock with a usable catalog; saves the state itself.
Resultado<void> instalar_app(operacao::ContextoOperacao& ctx, std::string_view id,
                             const std::vector<std::string>& confirmou);

// Updates each app of `ids` in turn (`atualizar_app`, which takes the lock per app). A
// failure does not stop the others: `ao_falhar` hears of it, with the app's id, right
// when it happens.
void atualizar_em_ordem(operacao::ContextoOperacao& ctx, const std::vector<std::string>& ids,
                        const std::function<void(const std::string&, const Erro&)>& ao_falhar);

// Downloads the catalog version of the installed app `id` again (the same version or a
// newer one) and puts it in place of the version folder, keeping the record's reasons and
// names; the app is enabled again and, when it opens, marked not yet healthy. Refuses an
// older catalog version, an app in use before or after the download, and an app that is
// not installed. Runs under the operation lock with a usable catalog; saves the state
// itself.
Resultado<void> reparar_app(operacao::ContextoOperacao& ctx, std::string_view id);

// "reparo-<versao>-<pid>-<n>": where a repair sets the version folder `versao` aside, from
// the repairing process's id and the process-wide name counter. Not a version name, so the
// next cleaning of old versions removes a leftover.
std::string nome_afastado(std::string_view versao, std::uint32_t pid, std::uint64_t n);
// The version a name of nome_afastado's form sets aside; none for any other name.
std::optional<std::string_view> versao_afastada(std::string_view nome);

struct Diario;
// The way out of a repair whose process died: the version folder the record names is whole
// again (the copy set aside returns when the state still names it), "atual.json", the
// Uninstall entry and the shortcut describe the record, and the other copy is gone.
void retomar_reparo(operacao::ContextoOperacao& ctx, const Diario& diario);

// The way out of an install with requirements whose process died: unless the app's state
// was saved, the roll-back of a failed install (the components that the call installed go,
// no record keeps the reason naming the app).
void retomar_requisitos(operacao::ContextoOperacao& ctx, const Diario& diario);

}  // namespace lirno::apps
