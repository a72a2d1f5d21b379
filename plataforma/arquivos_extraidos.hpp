// Files and folders unpacked from a package: created new, never through a link, with
// the mode the package calls for, and made durable together before the package counts
// as unpacked. Takes injected failures like the file seam (tests run as root).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpExtracao : std::uint8_t {
  CriarPasta,
  CriarArquivo,
  Escrever,
  Descarregar,
};

// The next `vezes` operations `op` on a path containing `trecho` fail with the Windows
// code `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_extracao(OpExtracao op, std::uint32_t codigo, unsigned vezes = 1,
                            std::string trecho = {});
void limpar_falhas_extracao();

enum class ModoExtraido : std::uint8_t {
  Comum,       // 0644
  Executavel,  // 0755
};

// One extraction's files, written one at a time. Each file's write-back to the disk
// starts as soon as its data is complete, while the next files are being written;
// `concluir` then waits until every file's data is on the disk. One thread, and far
// cheaper than flushing each file as it closes: the first flush at the end commits the
// file system's journal for all the files at once, and the others find their data
// written already.
class GravacaoExtraida {
 public:
  GravacaoExtraida() = default;
  GravacaoExtraida(const GravacaoExtraida&) = delete;
  GravacaoExtraida& operator=(const GravacaoExtraida&) = delete;
  // Closes whatever is still open, flushing nothing.
  ~GravacaoExtraida();

  // Creates the folder with mode 0755; a folder already there (not a link) is fine.
  ResultadoSo<void> criar_pasta(const std::filesystem::path& pasta);
  // Creates a new file, which becomes the current one; fails when anything of that
  // name exists, a link included (Windows code 80).
  ResultadoSo<void> criar_arquivo(const std::filesystem::path& caminho, ModoExtraido modo);
  // Appends to the current file.
  ResultadoSo<void> escrever(std::string_view bytes);
  // The current file's data is complete.
  ResultadoSo<void> terminar_arquivo();
  // Every finished file's data is on the disk.
  ResultadoSo<void> concluir();

 private:
  int atual_ = -1;
  std::filesystem::path caminho_atual_;
  std::uint64_t escritos_ = 0;   // bytes written to the current file
  std::uint64_t enviados_ = 0;   // of which the write-back has started
  std::vector<std::filesystem::path> terminados_;
};

}  // namespace lirno::plataforma
