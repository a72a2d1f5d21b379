// The file seam: every file operation of the core goes through here, so that tests
// can inject a failure carrying a Windows code (tests run as root, where permissions
// cannot make an operation fail).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

enum class OpArquivo : std::uint8_t {
  CriarNovo,
  Escrever,
  Descarregar,
  Renomear,
  Remover,
  Ler,
  CriarPasta,
};

// The next `vezes` calls of `op` on a path containing `trecho` fail with the Windows
// code `codigo`. Injections are process-wide; tests clear them when they end.
void injetar_falha(OpArquivo op, std::uint32_t codigo, unsigned vezes = 1, std::string trecho = {});
void limpar_falhas();
// How many injected failures have been consumed since the last clearing.
unsigned falhas_consumidas();

// A file created by criar_novo, open for writing; closed (not removed) when dropped.
class ArquivoNovo {
 public:
  ArquivoNovo(ArquivoNovo&& o) noexcept : fd_(o.fd_), caminho_(std::move(o.caminho_)) {
    o.fd_ = -1;
  }
  ArquivoNovo& operator=(ArquivoNovo&& o) noexcept {
    std::swap(fd_, o.fd_);
    std::swap(caminho_, o.caminho_);
    return *this;
  }
  ArquivoNovo(const ArquivoNovo&) = delete;
  ~ArquivoNovo();

  ResultadoSo<void> escrever(std::string_view bytes);
  // Flushes the file's data and metadata to the disk.
  ResultadoSo<void> descarregar();
  ResultadoSo<void> fechar();

 private:
  friend ResultadoSo<ArquivoNovo> criar_novo(const fs::path&);
  ArquivoNovo(int fd, fs::path caminho) : fd_(fd), caminho_(std::move(caminho)) {}
  int fd_;
  fs::path caminho_;
};

// Creates a file that must not exist yet.
ResultadoSo<ArquivoNovo> criar_novo(const fs::path& caminho);
// Renames, replacing an existing target file in the same step.
ResultadoSo<void> renomear(const fs::path& origem, const fs::path& destino);
// Gives the existing file `origem` the second name `destino` (a hard link); fails with
// code 80 when `destino` exists, so that one step both checks and creates the name.
ResultadoSo<void> vincular(const fs::path& origem, const fs::path& destino);
// Flushes a folder's entries, so that a rename inside it survives a power cut.
ResultadoSo<void> descarregar_pasta(const fs::path& pasta);
ResultadoSo<void> remover_arquivo(const fs::path& caminho);
// What a read with no cap of its own may bring into memory.
inline constexpr std::uint64_t kTetoDeLeituraPadrao = std::uint64_t{64} << 20;
// Reads a whole regular file of at most `teto` bytes, without ever blocking. A link in the
// last component is not followed. A link, a folder, a FIFO or a device fails with code 1920
// (cannot be accessed), a larger file with 223 (too large), a failed allocation with 8.
ResultadoSo<std::string> ler_arquivo(const fs::path& caminho,
                                     std::uint64_t teto = kTetoDeLeituraPadrao);
// Creates or truncates the file and writes the bytes (no flush, no rename).
ResultadoSo<void> escrever_arquivo(const fs::path& caminho, std::string_view bytes);
// Creates the folder and every missing one above it.
ResultadoSo<void> criar_pastas(const fs::path& pasta);
// Last-write time in nanoseconds since 1970-01-01 UTC (may be in the future). Times
// beyond what fits stop at the ends of the range instead of wrapping.
ResultadoSo<std::int64_t> ultima_escrita_ns(const fs::path& caminho);
enum class TipoEntrada : std::uint8_t { Arquivo, Pasta, Link, Outro };
// What a name is, without following a link; fails when it cannot be read (code 2: absent).
ResultadoSo<TipoEntrada> tipo_da_entrada(const fs::path& caminho);
// Absolute, links resolved, as the file system spells it; the path must exist.
ResultadoSo<fs::path> caminho_canonico(const fs::path& caminho);

}  // namespace lirno::plataforma
