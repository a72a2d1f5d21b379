// Lays out zip archives byte by byte for the extraction tests.
#include "tests/apoio/zip_cru.hpp"

#include <zlib.h>

#include <stdexcept>

namespace lirno::teste {

namespace {

// Every zip field is little-endian, so u16(s, 0x1234) appends 0x34 then 0x12. u32 and u64 are
// built from it, low half first.
void u16(std::string& s, std::uint64_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void u32(std::string& s, std::uint64_t v) {
  u16(s, v & 0xFFFF);
  u16(s, (v >> 16) & 0xFFFF);
}

void u64(std::string& s, std::uint64_t v) {
  u32(s, v & 0xFFFFFFFFu);
  u32(s, v >> 32);
}

// Guards the 2-byte name-length, extra-length and entry-count fields: a value above 65535 throws
// instead of wrapping.
std::uint16_t cabe16(std::uint64_t v) {
  if (v > 0xFFFF) throw std::runtime_error("zip_cru: field above 65535");
  return static_cast<std::uint16_t>(v);
}

// 4-byte size fields: larger declared values are cut, which the tests never need.
std::uint32_t cabe32(std::uint64_t v) {
  // Any value above 0xFFFFFFFF throws, so only Formato::Zip64 can declare such sizes; there the
  // sizes go through the extra field, not this helper.
  if (v > 0xFFFFFFFFu) throw std::runtime_error("zip_cru: size above 4 GiB");
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// crc32(0, Z_NULL, 0) gives zlib's starting value, so empty input yields 0. crc32_z takes a size_t
// length.
std::uint32_t crc32_de(std::string_view bytes) {
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32_z(c, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  return static_cast<std::uint32_t>(c);
}

std::string deflate_cru(std::string_view bytes) {
  z_stream z{};
  // windowBits -15 asks for raw Deflate with no zlib header or trailer.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The buffer is deflateBound plus slack, so one Z_FINISH call can finish. Anything but
  // Z_STREAM_END throws.
  std::string saida(deflateBound(&z, bytes.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  // total_out is the real compressed length, and the unused tail of the buffer is cut off.
  saida.resize(z.total_out);
  return saida;
}

EntradaCrua arquivo_guardado(std::string nome, std::string_view conteudo) {
  EntradaCrua e;
  e.nome = std::move(nome);
  e.dados = std::string(conteudo);
  e.crc = crc32_de(conteudo);
  e.comprimido = conteudo.size();
  e.descompactado = conteudo.size();
  return e;
}

EntradaCrua arquivo_comprimido(std::string nome, std::string_view conteudo) {
  EntradaCrua e;
  e.nome = std::move(nome);
  e.metodo = kDeflate;
  e.dados = deflate_cru(conteudo);
  // The CRC and uncompressed size come from the original content, while the compressed size comes
  // from the Deflate output.
  e.crc = crc32_de(conteudo);
  e.comprimido = e.dados.size();
  e.descompactado = conteudo.size();
  return e;
}

// Only the name is set: method stored, and sizes, CRC and attributes all zero.
EntradaCrua pasta_crua(std::string nome) {
  EntradaCrua e;
  e.nome = std::move(nome);
  return e;
}

EntradaCrua com_modo_unix(EntradaCrua e, std::uint32_t modo) {
  e.sistema = kSistemaUnix;
  // The mode goes into the high 16 bits, so 0100755 becomes 0x81ED0000.
  e.atributos = modo << 16;
  return e;
}

std::string montar_zip(const std::vector<EntradaCrua>& entradas, Formato formato) {
  const bool z64 = formato == Formato::Zip64;
  std::string zip;
  std::string central;
  for (const EntradaCrua& e : entradas) {
    // Taken before the local header is written, so the central record points at this entry's
    // signature.
    const std::uint64_t deslocamento = zip.size();
    const std::string& nome_local = e.nome_local ? *e.nome_local : e.nome;
    u32(zip, e.assinatura_local);
    u16(zip, z64 ? 45 : 20);  // version needed
    u16(zip, e.flags);
    u16(zip, e.metodo);
    u16(zip, 0);     // time
    u16(zip, 0x21);  // date: 1980-01-01
    u32(zip, e.crc);
    u32(zip, z64 ? 0xFFFFFFFFu : cabe32(e.comprimido));
    u32(zip, z64 ? 0xFFFFFFFFu : cabe32(e.descompactado));
    u16(zip, cabe16(nome_local.size()));
    std::string extra_local;
    // The ZIP64 extra field is id 1 with 16 bytes: the uncompressed size, then the compressed
    // size. These replace the 0xFFFFFFFF markers written above.
    if (z64) {
      u16(extra_local, 0x0001);
      u16(extra_local, 16);
      u64(extra_local, e.descompactado);
      u64(extra_local, e.comprimido);
    }
    u16(zip, extra_local.size());
    zip += nome_local;
    zip += extra_local;
    zip += e.dados;

    // The entry's own raw extra goes first. In ZIP64 mode a 24-byte field follows it, holding both
    // sizes and the local header offset.
    std::string extra = e.extra;
    if (z64) {
      u16(extra, 0x0001);
      u16(extra, 24);
      u64(extra, e.descompactado);
      u64(extra, e.comprimido);
      u64(extra, deslocamento);
    }
    u32(central, 0x02014b50);
    // Host system in the high byte, version in the low byte, so a Unix entry in classic format
    // gives 0x0314.
    u16(central, (static_cast<std::uint16_t>(e.sistema) << 8) | (z64 ? 45 : 20));  // made by
    u16(central, z64 ? 45 : 20);
    u16(central, e.flags);
    u16(central, e.metodo);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, e.crc);
    u32(central, z64 ? 0xFFFFFFFFu : cabe32(e.comprimido));
    u32(central, z64 ? 0xFFFFFFFFu : cabe32(e.descompactado));
    u16(central, cabe16(e.nome.size()));
    u16(central, cabe16(extra.size()));
    u16(central, 0);  // comment
    u16(central, 0);  // disk
    u16(central, 0);  // internal attributes
    u32(central, e.atributos);
    u32(central, z64 ? 0xFFFFFFFFu : cabe32(deslocamento));
    central += e.nome;
    central += extra;
  }
  // The central directory follows the last entry's data, and this offset is what the end records
  // give.
  const std::uint64_t inicio_central = zip.size();
  zip += central;
  // The ZIP64 end record comes first, then its locator. The 44 counts the bytes after the size
  // field (2+2+4+4+8+8+8+8). The locator gives the record's offset fim64 and a disk total of 1.
  if (z64) {
    const std::uint64_t fim64 = zip.size();
    u32(zip, 0x06064b50);
    u64(zip, 44);  // size of the rest of this record
    u16(zip, 45);
    u16(zip, 45);
    u32(zip, 0);
    u32(zip, 0);
    u64(zip, entradas.size());
    u64(zip, entradas.size());
    u64(zip, central.size());
    u64(zip, inicio_central);
    u32(zip, 0x07064b50);
    u32(zip, 0);
    u64(zip, fim64);
    u32(zip, 1);
  }
  u32(zip, 0x06054b50);
  u16(zip, 0);
  u16(zip, 0);
  // In ZIP64 mode the classic end record carries only 0xFFFF and 0xFFFFFFFF markers, which send
  // readers to the ZIP64 record.
  u16(zip, z64 ? 0xFFFF : cabe16(entradas.size()));
  u16(zip, z64 ? 0xFFFF : cabe16(entradas.size()));
  u32(zip, z64 ? 0xFFFFFFFFu : cabe32(central.size()));
  u32(zip, z64 ? 0xFFFFFFFFu : cabe32(inicio_central));
  u16(zip, 0);
  return zip;
}

}  // namespace lirno::teste
