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

// One extraction's folders and files, the files written one at a time. Each file's
// write-back starts as soon as its data is complete, while the next ones are written;
// `concluir` then makes everything durable at once and reports any write-back failure.
class GravacaoExtraida {
 public:
  // `pasta`: the folder everything goes into (it exists; nothing is done to it yet).
  explicit GravacaoExtraida(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}
  GravacaoExtraida(const GravacaoExtraida&) = delete;
  GravacaoExtraida& operator=(const GravacaoExtraida&) = delete;
  // Closes a file still open, flushing nothing.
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
  // Every finished file's data, and every name created, is on the disk.
  ResultadoSo<void> concluir();

 private:
  std::filesystem::path pasta_;
  int atual_ = -1;
  std::filesystem::path caminho_atual_;
  std::uint64_t escritos_ = 0;                     // bytes written to the current file
  std::uint64_t enviados_ = 0;                     // of which the write-back has started
  std::vector<std::filesystem::path> terminados_;  // files with data, to check at the end
};

}  // namespace lirno::plataforma
