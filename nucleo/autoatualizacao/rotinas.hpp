// The file, marker, log and process routines of the swap, with their counts, pauses and
// texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/autoatualizacao/troca.hpp"
#include "nucleo/base/erro.hpp"
#include "plataforma/erro_so.hpp"
#include "plataforma/filho.hpp"

namespace lirno::autoatualizacao {

// Lower-case hex SHA-256 of the whole file.
Resultado<std::string> sha256_do_arquivo(const std::filesystem::path& caminho);
// "existe (N bytes)" or "não existe (<the failure's text>)"; never fails.
std::string descrever_arquivo(const std::filesystem::path& caminho);
// Starts the swap log with its head line, replacing what it held; failures are dropped.
void iniciar_log_troca(const std::filesystem::path& pasta_estado, std::string_view linha);
// Appends one line to the swap log; failures are dropped.
void anotar_troca(const std::filesystem::path& pasta_estado, std::string_view linha);
// Copies a file, or a folder with its content, refusing links and special files.
Resultado<void> copiar_sem_links(const std::filesystem::path& origem,
                                 const std::filesystem::path& destino);
// The copy's digest must be the swap's, then the swap's signature check must pass.
Resultado<void> conferir_copia(const std::filesystem::path& copia, const TrocaLauncher& troca);
// Clears the ".old" name: removes it, or moves it to a trash name beside the executable
// when it cannot be removed. Failures are dropped.
void afastar_antigo(const std::filesystem::path& instalado, const std::filesystem::path& antigo);
// Up to 8 renames replacing the target, 400 ms apart; a missing source fails at once.
plataforma::ResultadoSo<void> renomear_com_tentativas(const std::filesystem::path& de,
                                                      const std::filesystem::path& para);
// Up to 8 attempts to give `existente` the second name `novo`, 400 ms apart; a missing
// file fails at once.
plataforma::ResultadoSo<void> ligar_com_tentativas(const std::filesystem::path& existente,
                                                   const std::filesystem::path& novo);
// Renames ".old" over the installed path (in one step, never deleting first), up to 25
// times 200 ms apart.
Resultado<void> devolver_antigo(const std::filesystem::path& instalado,
                                const std::filesystem::path& antigo);
// Puts back the text "launcher-tentado" held before the swap, or deletes it when it held
// none. Failures are dropped.
void restaurar_tentado(const std::optional<std::string>& antes,
                       const std::filesystem::path& pasta_estado);
// 32 lower-case hex digits from the secure random generator.
std::string gerar_token();
// Starts the program detached, keeping a handle on it.
Resultado<plataforma::ProcessoFilho> iniciar_destacado(const std::filesystem::path& programa,
                                                       const std::vector<std::string>& argumentos);

}  // namespace lirno::autoatualizacao
