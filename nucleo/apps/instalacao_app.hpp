// Putting one version of an app or browser component on disk and into the state, all or
// nothing; updating an installed app; and re-registering an installed app's integrations.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"
#include "nucleo/operacao/estado.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kArquivoAtual = "atual.json";
inline constexpr std::string_view kTextoVersaoExiste = "a pasta desta versão já existe";

// <base>/Apps/<id>/atual.json
std::filesystem::path caminho_atual(const Ambiente& ambiente, std::string_view id);
// Its bytes: {"versao":"<versao>","sha256_executavel":"<hex>"}, compact, no line break.
std::string texto_atual(std::string_view versao, std::string_view sha256_executavel);

// What the app's Uninstall entry says for its installed record.
EntradaDesinstalar entrada_do_instalado(const Ambiente& ambiente, std::string_view id,
                                        const operacao::Instalado& instalado);

// The installed app's Uninstall entry (a failure ignored) and its file associations, for
// the version its record names. Nothing without a record.
void registrar_integracoes(operacao::ContextoOperacao& ctx, std::string_view id);

// Writes the app's Start-menu shortcut for its installed version, when the catalog asks
// for one (`app.atalho`) and the record opens; for callers that change the installed
// version (repair, return to the previous version), so that no shortcut points into a
// removed version folder.
Resultado<void> reescrever_atalho(operacao::ContextoOperacao& ctx, const catalogo::App& app);

// Installs the catalog app's version: checks the component's registration, prepares the
// package, moves it into place as the version folder, writes "atual.json", the host
// registration (components), the shortcut (when asked for), the record (with `motivos`),
// the Uninstall entry and file associations, and saves the state. A failure of any step
// after the preparation undoes every earlier one and leaves the state file, the app's
// folder, the shortcuts and the registry as they were.
Resultado<void> instalar_versao(operacao::ContextoOperacao& ctx, const catalogo::App& app,
                                std::set<std::string> motivos);

struct Diario;
// The way out of an install whose process died: undone unless its state was saved.
void retomar_instalacao(operacao::ContextoOperacao& ctx, const Diario& diario);

// Takes the operation lock and installs the catalog's version of an installed app when it
// is newer, keeping its install reasons. An app (not a component) in use is refused.
Resultado<void> atualizar_app(operacao::ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::apps
