// Removing folder trees through folder descriptors. Every step is taken relative to a
// folder already open and checked, never through a link and never onto another file
// system, so that a link or a mount placed inside the tree (or swapped in while the walk
// runs) can neither lead the removal outside it nor make it delete someone else's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpRemocaoArvore : std::uint8_t {
  Remover,  // removing one entry; matched against the entry's full path
};

// The next `vezes` removals of an entry whose path contains `trecho` fail with the Windows
// code `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_remocao_arvore(OpRemocaoArvore op, std::uint32_t codigo, unsigned vezes = 1,
                                  std::string trecho = {});
void limpar_falhas_remocao_arvore();

// Removes the entry `relativo` below the folder `raiz`: a file or a link as one entry (a
// link is never followed), a folder with everything in it. `raiz` is opened as given; each
// component of `relativo` is opened without following a link, so a link on the way fails
// (code 1920). A folder on another file system, or a mount point (a bind mount included),
// is never entered or removed: code 17. The first failure ends the removal; what was
// removed before it stays removed. `relativo` must name something below `raiz`
// (not empty, no "..").
ResultadoSo<void> remover_arvore(const std::filesystem::path& raiz,
                                 const std::filesystem::path& relativo);

// Removes an empty folder (the name itself, never a link's target).
ResultadoSo<void> remover_pasta_vazia_da_arvore(const std::filesystem::path& pasta);

}  // namespace lirno::plataforma
