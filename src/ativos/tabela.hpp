// The embedded asset table: every file the windows show, Brotli-compressed, looked up by
// its exact path, with the content-security-policy script hashes of the pages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/ativos/espalhamento.hpp"

namespace lirno::ativos {

// Where one file sits in the table's bytes: its key, then its Brotli stream right behind it.
struct Registro {
  std::uint32_t inicio_chave;
  std::uint32_t tamanho_chave;
  std::uint32_t inicio_dados;
  std::uint32_t tamanho_dados;
};

struct RegistroPagina {
  std::string_view chave;
  std::span<const std::string_view> hashes;  // the page's own inline scripts
};

// The table as the build tool lays it out in read-only data.
struct DadosTabela {
  std::string_view bytes;
  std::span<const Registro> registros;  // table order
  IndicePerfeito indice;
  std::span<const std::string_view> hashes_globais;  // app.js, mini.js, lirno-ui.js, instalador.js
  std::span<const RegistroPagina> paginas;
  IndicePerfeito indice_paginas;
};

struct Arquivo {
  std::string_view chave;
  std::string_view armazenado;  // the Brotli stream as stored
};

class TabelaAtivos {
 public:
  explicit constexpr TabelaAtivos(const DadosTabela& dados) : d_(dados) {}

  // The decompressed file, or nothing for a key that is not in the table. Each call
  // decompresses afresh: nothing is cached.
  std::optional<std::vector<std::uint8_t>> obter(std::string_view chave) const;
  // Every (key, stored bytes) pair, in table order.
  std::vector<Arquivo> iterar() const;
  std::size_t tamanho() const { return d_.registros.size(); }
  // The global script hashes followed by the page's own (none for a key that is no page).
  std::vector<std::string_view> hashes_de_scripts(std::string_view pagina) const;
  // Whether the key is one of the table's pages, its HTML files.
  bool tem_pagina(std::string_view chave) const;
  // The stored stream of a key, without decompressing it.
  std::optional<std::string_view> armazenado(std::string_view chave) const;

 private:
  Arquivo arquivo(std::size_t i) const;
  std::optional<std::size_t> posicao_da_pagina(std::string_view chave) const;
  DadosTabela d_;
};

// Decodes one whole Brotli stream; nothing when it does not decode to its end.
std::optional<std::vector<std::uint8_t>> descomprimir(std::string_view fluxo);

// ARQUIVOS_UI: the files of the frontend folder, compiled into the program.
const TabelaAtivos& arquivos_ui();

}  // namespace lirno::ativos
