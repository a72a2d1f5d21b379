// The per-user registration of a browser component as the Chrome and Edge
// native-messaging host: its manifest file, its registry keys, the checks that refuse
// a registration that would not work or would take over another one, and its removal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/registros.hpp"
#include "plataforma/registro.hpp"

namespace lirno::apps {

inline constexpr std::string_view kHostNm = "io.lirno.assinador";
inline constexpr std::string_view kArquivoManifestoNm = "io.lirno.assinador.json";

enum class Navegador : std::uint8_t { Chrome, Edge };
inline constexpr std::array<Navegador, 2> kNavegadores{Navegador::Chrome, Navegador::Edge};

// "Chrome" or "Edge".
std::string_view nome_do_navegador(Navegador navegador);

// The browser's per-user host key, under HKEY_CURRENT_USER.
std::string chave_registro_nm(Navegador navegador);

// <base>/Apps/<id>/io.lirno.assinador.json
std::filesystem::path caminho_manifesto_nm(const Ambiente& ambiente, std::string_view id);

// For a component: true when none of its origin names is known to this build.
// Always false for an app that is not a component.
bool origem_indisponivel(const std::map<std::string, std::string>& origens_nm,
                         const catalogo::App& app);

// Refuses a machine-wide registration (GerenciadoPelaTi), a policy against per-user
// hosts (PoliticaBloqueia) and a per-user key naming another manifest (RegistroAlheio
// with the browser's name). Only reads. Succeeds at once for an app.
Resultado<void> conferir_registro_nm(const plataforma::Registro& registro, const Ambiente& ambiente,
                                     const catalogo::App& app);

// The manifest's bytes: compact JSON, members in key order.
std::string montar_manifesto_nm(const std::vector<std::string>& origens, std::string_view descricao,
                                std::string_view caminho_executavel);

// Writes the manifest into the app's folder, then points both browsers' per-user keys
// at it. The manifest's "path" is the executable inside `pasta_versao`.
Resultado<void> registrar_nm(plataforma::Registro& registro, const Configuracao& configuracao,
                             const Ambiente& ambiente, const catalogo::App& app,
                             const std::filesystem::path& pasta_versao);

// The manifest path the browser's per-user key names, or none.
std::optional<std::string> ler_registro_nm(const plataforma::Registro& registro,
                                           Navegador navegador);

// Deletes the browser's per-user key with everything below it.
Resultado<void> apagar_registro_nm(plataforma::Registro& registro, Navegador navegador);

// For Chrome, then Edge: deletes the per-user key when it names this manifest (letter
// case aside); a key naming another manifest, or none, is left alone. The first failed
// deletion ends the removal and is returned.
Resultado<void> remover_registro_nm(plataforma::Registro& registro,
                                    const std::filesystem::path& manifesto);

}  // namespace lirno::apps
