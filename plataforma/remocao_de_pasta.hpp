// Removing folder trees through folder descriptors, and an empty folder alone. Every step
// is taken relative to a folder already open and checked, never through a link and never
// onto another file system, so that a link or a mount placed inside the tree (or swapped in
// while the walk runs) can neither lead the removal outside it nor make it delete someone
// else's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpRemocao : std::uint8_t {
  Entrada,     // removing one entry of a tree, matched against the entry's full path
  PastaVazia,  // remover_pasta_vazia, matched against the folder
};

// The next `vezes` calls of `op` on a path containing `trecho` fail with the Windows code
// `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_remocao(OpRemocao op, std::uint32_t codigo, unsigned vezes = 1,
                           std::string trecho = {});
void limpar_falhas_remocao();

// What a tree removal does when an entry cannot be removed.
enum class AoFalhar : std::uint8_t {
  Parar,  // stop there; what was removed before it stays removed
  Seguir,  // go on with the rest (the folders holding what stayed stay too)
};

// Removes the entry `relativo` below the folder `raiz`: a file or a link as one entry (a
// link is never followed), a folder with everything in it. `raiz` is opened as given; each
// component of `relativo` is opened without following a link, so a link on the way fails
// (code 1920). A folder on another file system, or a mount point (a bind mount included),
// is never entered or removed: code 17. Answers the first failure. `relativo` must name
// something below `raiz` (not empty, no ".."); a missing entry fails with code 2.
ResultadoSo<void> remover_arvore(const std::filesystem::path& raiz,
                                 const std::filesystem::path& relativo,
                                 AoFalhar ao_falhar = AoFalhar::Parar);

// The same for `caminho` itself, below the folder that holds it: a link at `caminho` (also
// with a trailing separator) is removed as itself.
ResultadoSo<void> remover_arvore(const std::filesystem::path& caminho,
                                 AoFalhar ao_falhar = AoFalhar::Parar);

// Removes the folder only when it is empty (code 145 otherwise); a link is not removed.
ResultadoSo<void> remover_pasta_vazia(const std::filesystem::path& pasta);

}  // namespace lirno::plataforma
