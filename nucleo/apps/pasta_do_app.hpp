// Removing folders inside an app's folder: only after checking that the path really lies
// there and that no link leads elsewhere, and keeping an app's versions to the installed
// and the previous one.
#pragma once

#include <filesystem>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/operacao/estado.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kTextoPastaDoAppLink = "pasta do app é um link";
inline constexpr std::string_view kTextoForaDaPastaDoApp = "caminho fora da pasta do app";

// Removes the entry at `caminho`, which must lie inside the app's folder (the folder itself
// counts). Nothing there, or nothing that can be examined: success, nothing done. A link
// at `caminho` is removed alone, its target never touched (so is the app's folder itself
// when it is a link). Otherwise an app folder that is a link is refused ("pasta do app é um
// link"), and so is a path that resolves outside it ("caminho fora da pasta do app"). The
// removal walks through folder descriptors: it never follows a link and never enters
// another file system.
Resultado<void> remover_pasta_do_app(const Ambiente& ambiente, std::string_view id,
                                     const std::filesystem::path& caminho);

// Removes every entry of the app's "versoes" folder but the installed version and its
// previous one. Does nothing for an app without a record or whose folder is in use; every
// failure is ignored.
void limpar_versoes_antigas(const Ambiente& ambiente, const operacao::Estado& estado,
                            std::string_view id);
void limpar_versoes_antigas(operacao::ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::apps
