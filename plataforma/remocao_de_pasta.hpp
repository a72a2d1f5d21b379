// Removing folders without ever following a link: a whole tree through folder
// descriptors, and an empty folder alone. Every entry is examined and removed relative to
// the descriptor of the folder that holds it, so a link is removed as itself, also one put
// in place of a folder while the removal runs; nothing outside the tree is touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpRemocao : std::uint8_t {
  Entrada,     // removing one entry of a tree, matched against the entry's full path
  PastaVazia,  // matched against the folder
};

// The next `vezes` calls of `op` on a path containing `trecho` fail with the Windows code
// `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_remocao(OpRemocao op, std::uint32_t codigo, unsigned vezes = 1,
                           std::string trecho = {});
void limpar_falhas_remocao();

// Removes `caminho` and, when it is a folder (not a link to one), everything in it. A
// link or file at `caminho` is removed as itself. Goes on past an entry that cannot be
// removed and answers the first failure; a missing `caminho` fails with code 2.
ResultadoSo<void> remover_arvore(const std::filesystem::path& caminho);

// Removes the folder only when it is empty (code 145 otherwise); a link is not removed.
ResultadoSo<void> remover_pasta_vazia(const std::filesystem::path& pasta);

}  // namespace lirno::plataforma
