// The process seam: starting other programs, the in-use test of a folder, finding
// processes by their executable, and the program that shows folders and opens web
// addresses. Tests inject failures carrying a Windows code here, as with the file seam.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpProcesso : std::uint8_t {
  Iniciar,           // starting a program (matched against the program's path)
  AbrirParaEscrita,  // the write-open of the in-use test (matched against the file's path)
  LerMetadados,      // the metadata read of the in-use test (matched against the entry's path)
};

// The next `vezes` calls of `op` on a path containing `trecho` fail with the Windows
// code `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_processo(OpProcesso op, std::uint32_t codigo, unsigned vezes = 1,
                            std::string trecho = {});
void limpar_falhas_processo();

// Starts `programa` (run as given, never searched and never through a shell) with
// argv[0] = `programa` and then `argumentos`, detached: in a new session, standard
// streams on /dev/null, no inherited descriptors, signal dispositions and mask reset,
// the launcher's working folder and environment. Returns the new process's id once
// the program image has been loaded; an exec failure is reported as the start's
// failure. Nothing is left to reap: the program is a grandchild that init adopts.
ResultadoSo<pid_t> iniciar_destacado(const std::filesystem::path& programa,
                                     const std::vector<std::string>& argumentos = {});

// The program search: a name with a "/" is returned as it is; otherwise the first
// executable regular file of that name in $PATH (the system's default path when unset).
ResultadoSo<std::filesystem::path> localizar_programa(std::string_view nome);

// A folder nested deeper than this below the tested one makes it count as in use.
// Windows programs and their installers keep to paths of 260 characters, which hold
// at most about 130 levels; four times that is beyond any real app folder, and the
// bound keeps the walk short even on a tree that loops through a bind mount.
inline constexpr std::size_t kProfundidadeMaximaEmUso = 512;

// True when a process runs an executable that lies in the folder or below it. Links
// are never followed. Candidates are regular files named "*.exe" (any letter case) or
// carrying an execute permission bit; each is opened for writing and closed at once,
// and any failure but "not found" counts as in use (a running image gives ETXTBSY).
// An entry whose metadata cannot be read counts as in use; a folder that cannot be
// listed counts as not in use, unless it is for want of descriptors or memory, or the
// tree changes under the walk, which count as in use. The walk holds at most three
// descriptors whatever the depth and takes time linear in the entries.
bool testar_pasta_em_uso(const std::filesystem::path& pasta);

// The ids of the running processes whose executable (/proc/PID/exe) is the given file.
std::vector<pid_t> processos_do_executavel(const std::filesystem::path& executavel);

// The program that shows a folder or opens a web address, given the target as its only
// argument: the one set by definir_abridor, else $LIRNO_ABRIDOR, else "xdg-open".
std::string abridor();
// Replaces the opener (tests set a recorder); an empty text restores the default.
void definir_abridor(std::string programa);
// Starts the opener detached with the target as its only argument.
ResultadoSo<void> abrir_com_abridor(std::string_view alvo);

}  // namespace lirno::plataforma
