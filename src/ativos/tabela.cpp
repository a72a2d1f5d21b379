// Lookup and decompression of the embedded asset table.
#include "src/ativos/tabela.hpp"

#include <brotli/decode.h>

#include <memory>

namespace lirno::ativos {

namespace {

// Serves both the file index and the page index; chave_de pulls the key out of one item so that
// the two item types share this lookup.
template <class T, class ChaveDe>
std::optional<std::size_t> procurar(const IndicePerfeito& indice, std::span<const T> itens,
                                    std::string_view chave, ChaveDe chave_de) {
  const std::int32_t i = candidato(indice, chave);
  // A slot of -1, or an index past the items, means the key is not in the table; the bounds check
  // keeps a bad slot from indexing past itens.
  if (i < 0 || static_cast<std::size_t>(i) >= itens.size()) return std::nullopt;
  // The slot only says where the key would be: a different key there means "not found".
  if (chave_de(itens[static_cast<std::size_t>(i)]) != chave) return std::nullopt;
  return static_cast<std::size_t>(i);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> descomprimir(std::string_view fluxo) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> estado(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!estado) return std::nullopt;
  std::vector<std::uint8_t> saida;
  std::size_t disponivel_entrada = fluxo.size();
  const auto* entrada = reinterpret_cast<const std::uint8_t*>(fluxo.data());
  for (;;) {
    const std::size_t usado = saida.size();
    // The buffer grows by 64 KiB at first and then doubles: 0 to 65536, then 131072, then 262144.
    saida.resize(usado + (usado < 65536 ? 65536 : usado));
    std::size_t disponivel_saida = saida.size() - usado;
    std::uint8_t* proximo = saida.data() + usado;
    const BrotliDecoderResult r = BrotliDecoderDecompressStream(
        estado.get(), &disponivel_entrada, &entrada, &disponivel_saida, &proximo, nullptr);
    // Cuts off the part the decoder did not fill, so that saida holds only the bytes produced so
    // far.
    saida.resize(saida.size() - disponivel_saida);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the stored entry is not one stream.
      if (disponivel_entrada != 0) return std::nullopt;
      return saida;
    }
    // All input is given at once, so NEEDS_MORE_INPUT means the stream is cut short; that and an
    // error both give nothing.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

// There is no bounds check: i must come from procurar or from a loop over registros.
Arquivo TabelaAtivos::arquivo(std::size_t i) const {
  const Registro& r = d_.registros[i];
  return {d_.bytes.substr(r.inicio_chave, r.tamanho_chave),
          d_.bytes.substr(r.inicio_dados, r.tamanho_dados)};
}

std::optional<std::string_view> TabelaAtivos::armazenado(std::string_view chave) const {
  // A file's key is read from the shared bytes through its record, and must match exactly.
  const auto i = procurar(d_.indice, d_.registros, chave, [this](const Registro& r) {
    return d_.bytes.substr(r.inicio_chave, r.tamanho_chave);
  });
  if (!i) return std::nullopt;
  return arquivo(*i).armazenado;
}

std::optional<std::vector<std::uint8_t>> TabelaAtivos::obter(std::string_view chave) const {
  const auto fluxo = armazenado(chave);
  if (!fluxo) return std::nullopt;
  return descomprimir(*fluxo);
}

std::vector<Arquivo> TabelaAtivos::iterar() const {
  std::vector<Arquivo> todos;
  todos.reserve(d_.registros.size());
  for (std::size_t i = 0; i < d_.registros.size(); ++i) todos.push_back(arquivo(i));
  return todos;
}

// Pages have their own index, and each page holds its key directly.
std::optional<std::size_t> TabelaAtivos::posicao_da_pagina(std::string_view chave) const {
  return procurar(d_.indice_paginas, d_.paginas, chave,
                  [](const RegistroPagina& p) { return p.chave; });
}

bool TabelaAtivos::tem_pagina(std::string_view chave) const {
  return posicao_da_pagina(chave).has_value();
}

// The global hashes always come first. A key that is no page gets only those, with nothing added.
std::vector<std::string_view> TabelaAtivos::hashes_de_scripts(std::string_view pagina) const {
  std::vector<std::string_view> hashes(d_.hashes_globais.begin(), d_.hashes_globais.end());
  const auto i = posicao_da_pagina(pagina);
  if (i) {
    const auto& proprios = d_.paginas[*i].hashes;
    hashes.insert(hashes.end(), proprios.begin(), proprios.end());
  }
  return hashes;
}

}  // namespace lirno::ativos
