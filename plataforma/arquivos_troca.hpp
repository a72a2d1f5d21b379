// The file operations the launcher's swap needs beyond the file seam: metadata with or
// without following links, one-level folder creation, listing, copies, hard links,
// appends and whole-tree removal. Tests inject failures carrying a Windows code here too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpArquivoTroca : std::uint8_t {
  LerMetadados,  // matched against the path read
  CriarPasta,    // matched against the new folder
  Listar,        // matched against the folder listed
  DefinirModo,   // matched against the path changed
  Copiar,        // matched against the destination
  Ligar,         // matched against the new name
  Anexar,        // matched against the file
};

// The next `vezes` calls of `op` on a path containing `trecho` fail with the Windows code
// `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_troca(OpArquivoTroca op, std::uint32_t codigo, unsigned vezes = 1,
                         std::string trecho = {});
void limpar_falhas_troca();

enum class Ligacoes : std::uint8_t { Seguir, NaoSeguir };

struct Metadados {
  TipoEntrada tipo = TipoEntrada::Outro;
  std::uint64_t tamanho = 0;
  std::uint32_t modo = 0;  // the permission bits
};

ResultadoSo<Metadados> ler_metadados(const std::filesystem::path& caminho, Ligacoes ligacoes);
// Creates one folder; its parent must exist and the name must be free.
ResultadoSo<void> criar_uma_pasta(const std::filesystem::path& pasta);
// The names in the folder, in the order the system lists them.
ResultadoSo<std::vector<std::string>> listar_pasta(const std::filesystem::path& pasta);
// Sets the permission bits (following links).
ResultadoSo<void> definir_modo(const std::filesystem::path& caminho, std::uint32_t modo);
// Copies the content and permission bits of a file, replacing an existing destination file.
ResultadoSo<void> copiar_arquivo(const std::filesystem::path& origem,
                                 const std::filesystem::path& destino);
// A second name for the same file; the new name must be free.
ResultadoSo<void> criar_ligacao(const std::filesystem::path& existente,
                                const std::filesystem::path& novo);
// Appends the bytes, creating the file when it is missing.
ResultadoSo<void> anexar_ao_arquivo(const std::filesystem::path& caminho, std::string_view bytes);
// Removes a folder with everything in it, never following a link inside it.
ResultadoSo<void> remover_pasta_inteira(const std::filesystem::path& pasta);
// Whether both names lead to the same file (following links); false when either is missing.
bool mesmo_arquivo(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lirno::plataforma
