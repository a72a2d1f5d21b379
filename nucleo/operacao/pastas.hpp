// Where the service keeps its state, its staging folders and the installed apps.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/catalogo/registros.hpp"

namespace lirno::operacao {

// Files in the Estado folder that more than one layer names.
inline constexpr std::string_view kArquivoDiagnostico = "diagnostico.txt";
inline constexpr std::string_view kArquivoUltimaTroca = "launcher-troca-ultima.txt";

std::filesystem::path pasta_estado(const Ambiente& ambiente);
std::filesystem::path pasta_apps(const Ambiente& ambiente);
std::filesystem::path pasta_do_app(const Ambiente& ambiente, std::string_view id);
std::filesystem::path pasta_da_versao(const Ambiente& ambiente, std::string_view id,
                                      std::string_view versao);
std::filesystem::path pasta_preparo(const Ambiente& ambiente);
// The four files of a saved catalog, by the suffix each adds to the catalog's own name:
// the catalog, its signature, and the delegation certificate with its signature.
inline constexpr std::array<std::string_view, 4> kSufixosCatalogo = {"", ".minisig", ".cert",
                                                                     ".cert.minisig"};
// The saved catalog "catalogo-ultimo.json" in the Estado folder, or one of its companions
// (".minisig", ".cert", ".cert.minisig").
std::filesystem::path caminho_catalogo_salvo(const Ambiente& ambiente,
                                             std::string_view sufixo = {});
// The same files of an incoming catalog while its acceptance switches it in
// ("catalogo-pendente.json" and companions; see atualizacao_catalogo.cpp).
std::filesystem::path caminho_catalogo_pendente(const Ambiente& ambiente,
                                                std::string_view sufixo = {});
// The package's executable for this platform when it names one, else the app's own.
std::string executavel_do_pacote(std::string_view plataforma, const catalogo::App& app);
// An installed executable: the version folder joined with the package's "/"-separated
// relative path one component at a time, so the whole path uses the system's separator.
std::filesystem::path executavel_na_versao(const std::filesystem::path& pasta_versao,
                                           std::string_view relativo);
// A path as the text written into the registry, a shortcut or a host manifest. Every one
// of them goes through here, so that a read-back compares the same bytes it wrote.
std::string texto_do_caminho(const std::filesystem::path& caminho);

}  // namespace lirno::operacao
