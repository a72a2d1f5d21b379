// Looking at files without following links and without blocking: the metadata of a name,
// the entries of a folder, and the bytes of a small regular file. An app's folder may
// hold links, FIFOs or devices named like the files the launcher expects; none of them is
// ever followed, opened for waiting, or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

struct MetadadosDaEntrada {
  TipoEntrada tipo = TipoEntrada::Outro;
  std::uint64_t tamanho = 0;  // the size the file system records, holes included
};

// The name's own metadata: a link is reported as a link, never as its target.
ResultadoSo<MetadadosDaEntrada> metadados_sem_seguir(const std::filesystem::path& caminho);

struct EntradaDePasta {
  std::string nome;
  std::optional<MetadadosDaEntrada> metadados;  // none when the entry could not be read
};

// The entries of a folder ("." and ".." left out), each with its own metadata. The
// folder itself must not be a link: listing one fails.
ResultadoSo<std::vector<EntradaDePasta>> listar_entradas(const std::filesystem::path& pasta);

// The bytes of a regular file of at most `limite` bytes. Anything else fails: a link
// (not followed), a folder, a FIFO or a device (never opened for reading, so never waited
// on), and a file larger than the limit, also one that grows past it while being read.
ResultadoSo<std::string> ler_arquivo_regular(const std::filesystem::path& caminho,
                                             std::size_t limite);

}  // namespace lirno::plataforma
