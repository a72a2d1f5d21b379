// An installed app's entry in the user's list of installed programs (the per-user
// Uninstall key): what it shows, and the commands that hand the app's removal back to the
// launcher. The entry forbids modifying and repairing the app from the system settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "plataforma/registro.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kPublicador = "Lirno Tecnologia LTDA";
// Folders deeper than this below the version folder are not counted in its size.
inline constexpr std::uint32_t kProfundidadeMaximaDoTamanho = 16;

struct EntradaDesinstalar {
  std::string id;
  std::string nome;  // the installed record's display name
  std::string versao;
  std::filesystem::path executavel;  // the installed executable, full path
  std::filesystem::path pasta;       // the installed version folder
};

// Writes the entry's twelve values in their fixed order into the key named by the app's
// registry name, created when missing and never emptied first. The install date of an
// existing entry is kept when it is eight digits; otherwise it is today's (the
// environment's clock, UTC). The first failing write ends the call: earlier values stay.
Resultado<void> registrar_desinstalacao(plataforma::Registro& registro, const Ambiente& ambiente,
                                        const EntradaDesinstalar& entrada);

// Deletes the app's entry and removes its file associations; never fails, reports nothing.
void remover_registro_do_app(plataforma::Registro& registro, std::string_view marca,
                             std::string_view id,
                             const std::vector<std::string>& executaveis_de_outros);
// The same for an operation: its registry, brand and installed apps.
void remover_registro_do_app(operacao::ContextoOperacao& ctx, std::string_view id);

// The bytes of the regular files in the folder and below it, `profundidade` being the
// folder's own depth: folders deeper than 16 are not listed, links are neither counted nor
// entered, unreadable entries count 0, and the sum stops at the largest value.
std::uint64_t tamanho_da_pasta(const std::filesystem::path& pasta, std::uint32_t profundidade);

// "YYYYMMDD" of the UTC day holding the Unix time.
std::string data_de_instalacao(std::uint64_t segundos_unix);

}  // namespace lirno::apps
