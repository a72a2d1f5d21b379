// The zip reader: libzip over an archive held in memory, with our own reading of the
// central directory and the local headers where libzip is lenient (it skips the local
// header's signature, turns a NUL in a name into a blank, decodes methods we refuse and
// checks neither the produced size nor, on its own terms, every CRC-32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::apps {

inline constexpr std::uint16_t kMetodoGuardado = 0;
inline constexpr std::uint16_t kMetodoDeflate = 8;

// One entry, as the archive's central directory declares it.
struct EntradaZip {
  // As text: the name stored in UTF-8 (flagged, or valid UTF-8 anyway, or given by the
  // Unicode path field), else decoded from code page 437. A NUL byte stays a NUL byte.
  std::string nome;
  std::uint64_t comprimido = 0;     // declared compressed size
  std::uint64_t descompactado = 0;  // declared uncompressed size
  std::uint32_t crc = 0;
  std::uint16_t metodo = 0;
  bool cifrada = false;         // bit 0 of the entry's own flags
  std::uint8_t sistema = 0;     // host system: upper byte of "version made by"
  std::uint32_t atributos = 0;  // external attributes

  std::string nome_cru;  // the name's bytes in the central directory
  std::uint64_t cabecalho_local = 0;
};

class LeituraDeEntrada;

class LeitorZip {
 public:
  // How many entries the archive's end record declares, without reading the entries.
  // Failure: ZipRecusado with the reader's message.
  static Resultado<std::uint64_t> contar_entradas(std::string_view arquivo);
  // Opens the archive and reads its central directory. The bytes must outlive the reader.
  // Failure: ZipRecusado with the reader's message.
  static Resultado<LeitorZip> abrir(std::string_view arquivo);

  std::size_t quantidade() const { return entradas_.size(); }
  const EntradaZip& entrada(std::size_t i) const { return entradas_[i]; }

  // Reads the entry's local header and checks it against the central directory: its
  // signature, its name, and that the entry's data lies inside the archive.
  // Failure: ZipRecusado with the reader's message.
  Resultado<void> localizar(std::size_t i) const;
  // The entry's data as stored, once its local header was read.
  Resultado<std::string_view> dados(std::size_t i) const;
  // Whether the reader decodes the entry's method (stored or Deflate only).
  Resultado<void> conferir_metodo(std::size_t i) const;
  // Opens the entry's data for reading with decompression, again through its local
  // header. Failure: ZipRecusado with the reader's message.
  Resultado<LeituraDeEntrada> abrir_entrada(std::size_t i) const;

 private:
  LeitorZip(std::string_view arquivo, std::uint64_t inicio_central)
      : arquivo_(arquivo), inicio_central_(inicio_central) {}
  std::string_view arquivo_;
  std::uint64_t inicio_central_;  // entry data and local headers lie before it
  std::vector<EntradaZip> entradas_;
};

// The data of one entry, read a block at a time. The end of the data is reported only
// after the produced size and the CRC-32 were found equal to the declared ones.
class LeituraDeEntrada {
 public:
  // The most bytes one call of `ler` returns.
  static constexpr std::size_t kBloco = 256u << 10;

  LeituraDeEntrada(LeituraDeEntrada&& o) noexcept;
  LeituraDeEntrada& operator=(LeituraDeEntrada&& o) = delete;
  LeituraDeEntrada(const LeituraDeEntrada&) = delete;
  LeituraDeEntrada& operator=(const LeituraDeEntrada&) = delete;
  ~LeituraDeEntrada();

  // The next bytes of the entry (a view valid until the next call); empty at the end of
  // a sound entry. Failure (corrupt data, CRC-32 or size mismatch): Sistema with the
  // reader's message.
  Resultado<std::string_view> ler();

 private:
  friend class LeitorZip;
  LeituraDeEntrada(std::string_view dados, const EntradaZip& e);
  Resultado<std::string_view> inflar();
  Resultado<std::string_view> terminar();

  std::string_view dados_;  // the stored bytes not yet read
  const EntradaZip* entrada_;
  struct Inflador;
  std::unique_ptr<Inflador> inflador_;  // Deflate entries only
  std::uint32_t crc_ = 0;
  std::uint64_t produzido_ = 0;
};

}  // namespace lirno::apps
