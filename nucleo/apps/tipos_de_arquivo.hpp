// An app's file-type list: the package's "associacoes.json" in the installed version
// folder, read under strict limits, and the decision whether the app's file associations
// should exist and which. It runs at almost every operation, so it never reports anything:
// a problem drops one element, or leaves the app with no types, which removes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/apps/associacoes.hpp"
#include "nucleo/base/configuracao.hpp"
#include "nucleo/json/json.hpp"
#include "nucleo/operacao/estado.hpp"
#include "plataforma/registro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kArquivoAssociacoes = "associacoes.json";
inline constexpr std::size_t kTamanhoMaximoAssociacoes = 16384;
inline constexpr std::size_t kTiposMaximos = 32;
inline constexpr std::size_t kExtensoesMaximas = 64;
inline constexpr std::size_t kNomeMaximo = 40;           // Unicode scalar values
inline constexpr std::size_t kTextoDoIconeMaximo = 128;  // bytes
inline constexpr std::uint64_t kIconeMaximo = 524288;    // bytes

// The generic type of the simple list forms: key "Arquivo", no name, no icon.
TipoArquivo tipo_padrao(std::vector<std::string> extensoes);

// The allowed extensions of a JSON array that no earlier list of the file kept, in order;
// each kept one is added to `mantidas`. None (the list is invalid) for more than 64
// elements, or an element that is not a string or holds a control character.
std::optional<std::vector<std::string>> ler_extensoes(const json::ValorJson& lista,
                                                      std::vector<std::string>& mantidas);

// The icon file named by a relative "/"-separated path inside the version folder: every
// component before the last a real folder, the last a regular file of 1 to 524,288 bytes
// ending in ".ico", no link anywhere on the way. None otherwise.
std::optional<std::filesystem::path> icone_seguro(const std::filesystem::path& pasta_versao,
                                                  std::string_view texto);

// The types declared by the version folder's "associacoes.json"; empty when there are
// none or the file is missing, not a regular file, too large, not JSON or of a wrong shape.
std::vector<TipoArquivo> ler_tipos_de_arquivo(const std::filesystem::path& pasta_versao);

// Registers the installed app's file types, or removes its associations when it is
// switched off or declares none. Apps the launcher does not open are never touched.
void aplicar_associacoes(plataforma::Registro& registro, const Ambiente& ambiente,
                         const operacao::Estado& estado, std::string_view id);
// The same for an operation: its registry, environment and loaded state.
void aplicar_associacoes(operacao::ContextoOperacao& ctx, std::string_view id);

}  // namespace lirno::apps
