// The asset-table builder: reads the frontend folder, compresses each file, computes the
// pages' script hashes and writes the table as C++ source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/resultado.hpp"

namespace lirno::ferramentas {

template <class T>
using ResultadoGerador = ResultadoDe<T, std::string>;

struct IndiceConstruido {
  std::vector<std::uint32_t> deslocamentos;
  std::vector<std::int32_t> slots;
};

// A perfect-hash index over distinct keys: every key lands on its own slot.
IndiceConstruido construir_indice(const std::vector<std::string>& chaves);

// "'sha256-" + Base64 of the SHA-256 of the text with every CR LF turned into LF + "'".
std::string hash_de_script(std::string_view texto);

// The contents of the inline scripts of an HTML page (script elements without "src").
std::vector<std::string> scripts_embutidos(std::string_view html);

struct ArquivoFonte {
  std::string chave;  // "/" + the path relative to the folder, "/" as separator
  std::string conteudo;
};

// Every regular file under `pasta`, by key order. Links are refused: the table holds
// what is in the folder, nothing outside it.
ResultadoGerador<std::vector<ArquivoFonte>> ler_pasta(const std::filesystem::path& pasta);

struct PaginaGerada {
  std::string chave;
  std::vector<std::string> hashes;
};

struct TabelaGerada {
  std::vector<std::string> chaves;       // table order (by key)
  std::vector<std::string> comprimidos;  // one Brotli stream per key
  std::vector<std::size_t> tamanhos;     // decompressed sizes, for the summary only
  IndiceConstruido indice;
  std::vector<std::string> hashes_globais;
  std::vector<PaginaGerada> paginas;  // by key order
  IndiceConstruido indice_paginas;
};

// Builds the table; `scripts` names, in order, the script keys whose hashes are global.
ResultadoGerador<TabelaGerada> montar_tabela(const std::vector<ArquivoFonte>& arquivos,
                                             const std::vector<std::string>& scripts);

// Where one key and its stream sit in the table's block of bytes.
struct Posicao {
  std::uint32_t inicio_chave, tamanho_chave, inicio_dados, tamanho_dados;
};
struct Disposicao {
  std::string bloco;  // each key directly followed by its stream, in table order
  std::vector<Posicao> posicoes;
};
Disposicao dispor(const TabelaGerada& tabela);

// The C++ source that defines the table's data and `arquivos_ui`.
std::string escrever_cpp(const TabelaGerada& tabela);

}  // namespace lirno::ferramentas
