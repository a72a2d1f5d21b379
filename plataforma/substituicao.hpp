// Replacing a file whole: the one way every file that must be whole or absent is written
// (state, preferences, manifests, registry hives), and the temporary names it uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

// Numbers the temporary files and the staging folders of this process.
inline std::atomic<std::uint64_t> contador_de_nomes{0};

// The temporary name beside `alvo` for counter value `n`: the target's extension replaced
// by "tmp<pid>-<n>-<mark>", where the mark is random and drawn again in every process.
// The pid and the counter keep live writers apart; the mark keeps a new process apart
// from a leftover of a killed one that had the same pid.
std::filesystem::path nome_temporario(const std::filesystem::path& alvo, std::uint64_t n);

// The process that made a name of nome_temporario's form, or none for any other name.
std::optional<std::uint32_t> dono_do_temporario(std::string_view nome);

// Removes, in `pasta`, the files of nome_temporario's form whose process no longer runs:
// what a writer killed between creating its temporary file and renaming it left behind.
// A live process's temporary (this one's included) stays. Failures are ignored.
void remover_temporarios_abandonados(const std::filesystem::path& pasta);

// Renames over an existing target, waiting out a target that is briefly in use: codes 5,
// 32 and 33 are tried again after 300 ms, at most 20 times.
ResultadoSo<void> renomear_com_espera(const std::filesystem::path& origem,
                                      const std::filesystem::path& destino);

enum class Durabilidade : std::uint8_t {
  Descarregar,     // the file and then its folder flushed, so it survives a power cut
  SoOArquivo,      // the file flushed before the rename; the caller flushes the folder once
                   // for several files (descarregar_pasta)
  SemDescarregar,  // only the rename's atomicity
};
enum class AlvoEmUso : std::uint8_t {
  Esperar,  // renomear_com_espera
  Falhar,   // one rename attempt
};

// Writes the bytes to a new temporary file beside the target, then renames it over the
// target: the target is the old file or the complete new one, never a part. A temporary
// name found taken (a leftover of a killed writer) is removed and created again. On any
// later failure the temporary file is removed.
ResultadoSo<void> substituir_arquivo(const std::filesystem::path& alvo, std::string_view bytes,
                                     Durabilidade durabilidade = Durabilidade::Descarregar,
                                     AlvoEmUso em_uso = AlvoEmUso::Esperar);

}  // namespace lirno::plataforma
