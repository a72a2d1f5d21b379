// A raw zip writer for tests: every header field is set by hand, so a test can build
// the inconsistent or hostile archives that ordinary zip writers refuse to make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirno::teste {

inline constexpr std::uint16_t kGuardado = 0;
inline constexpr std::uint16_t kDeflate = 8;
inline constexpr std::uint16_t kBzip2 = 12;
inline constexpr std::uint8_t kSistemaDos = 0;
inline constexpr std::uint8_t kSistemaUnix = 3;
inline constexpr std::uint8_t kSistemaNtfs = 10;

// One entry exactly as it is laid out: nothing is derived from anything else.
struct EntradaCrua {
  std::string nome;                       // central directory name, raw bytes
  std::optional<std::string> nome_local;  // local header name, when it must differ
  std::string dados;                      // the bytes after the local header, as stored
  std::uint16_t metodo = kGuardado;
  std::uint16_t flags = 0;
  std::uint8_t sistema = kSistemaDos;  // host system, upper byte of "version made by"
  std::uint32_t atributos = 0;         // external attributes
  std::uint32_t crc = 0;
  std::uint64_t comprimido = 0;     // declared compressed size
  std::uint64_t descompactado = 0;  // declared uncompressed size
  std::uint32_t assinatura_local = 0x04034b50;
  std::string extra;  // central directory extra field, raw
};

std::uint32_t crc32_de(std::string_view bytes);
// Raw Deflate (no zlib header), as zip stores it.
std::string deflate_cru(std::string_view bytes);

// Well-formed entries: sizes and CRC match the content.
EntradaCrua arquivo_guardado(std::string nome, std::string_view conteudo);
EntradaCrua arquivo_comprimido(std::string nome, std::string_view conteudo);
EntradaCrua pasta_crua(std::string nome);
// Unix host system with the given mode in the upper half of the external attributes.
EntradaCrua com_modo_unix(EntradaCrua e, std::uint32_t modo);

enum class Formato : std::uint8_t {
  Classico,
  Zip64,  // every size and offset through the ZIP64 extra field and end records
};

// The archive: local headers with their data, the central directory, the end record.
std::string montar_zip(const std::vector<EntradaCrua>& entradas,
                       Formato formato = Formato::Classico);

}  // namespace lirno::teste
