// The zip reader. libzip opens the archive and reads the central directory; we read it
// again ourselves, because libzip hides what the checks need (the raw name bytes, the
// entry's flags, where its local header lies), and hold the two readings against each
// other so that both speak of the same entries. The data is decoded by zlib.
#include "nucleo/apps/leitor_zip.hpp"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "nucleo/base/texto.hpp"

namespace lirno::apps {

namespace {

// Signatures and sizes of the zip format's records. Each size counts only the fixed part of a
// record, which comes before the variable name, extra and comment fields.
constexpr std::uint32_t kAssinaturaLocal = 0x04034b50;
constexpr std::uint32_t kAssinaturaCentral = 0x02014b50;
constexpr std::uint32_t kAssinaturaFim = 0x06054b50;
constexpr std::uint32_t kAssinaturaLocalizador64 = 0x07064b50;
constexpr std::uint32_t kAssinaturaFim64 = 0x06064b50;
constexpr std::size_t kTamanhoLocal = 30;
constexpr std::size_t kTamanhoCentral = 46;
constexpr std::size_t kTamanhoFim = 22;
constexpr std::size_t kTamanhoLocalizador64 = 20;
constexpr std::size_t kTamanhoFim64 = 56;
// These are the only extra-field ids and general-purpose flag bits this reader looks at. Any other
// extra field or flag bit is passed over.
constexpr std::uint16_t kCampoZip64 = 0x0001;
constexpr std::uint16_t kCampoNomeUnicode = 0x7075;
constexpr std::uint16_t kFlagCifrada = 0x0001;
constexpr std::uint16_t kFlagUtf8 = 0x0800;

// Every structural refusal in this file goes through here as ZipRecusado. Errors found while
// decoding entry data use Sistema instead.
Erro recusado(std::string texto) { return Erro(TipoErro::ZipRecusado, std::move(texto)); }

// Little-endian fields, read only after the caller checked the bounds.
std::uint16_t le16(std::string_view s, std::uint64_t p) {
  // Assembles two bytes, low byte first: bytes 0x34 0x12 at p give 0x1234. The casts to unsigned
  // char keep a high byte from sign-extending into the result.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[p]) |
                                    static_cast<unsigned char>(s[p + 1]) << 8);
}
// Built from two 16-bit reads, so it touches bytes p to p+3. le64 likewise touches bytes p to p+7,
// and the caller's bounds check must cover all of them.
std::uint32_t le32(std::string_view s, std::uint64_t p) {
  return static_cast<std::uint32_t>(le16(s, p)) | static_cast<std::uint32_t>(le16(s, p + 2)) << 16;
}
std::uint64_t le64(std::string_view s, std::uint64_t p) {
  return static_cast<std::uint64_t>(le32(s, p)) | static_cast<std::uint64_t>(le32(s, p + 4)) << 32;
}

// Whether [inicio, inicio + tamanho) lies inside [0, limite), without overflow.
bool cabe(std::uint64_t inicio, std::uint64_t tamanho, std::uint64_t limite) {
  // Compares the size with the room left instead of adding inicio + tamanho, which could wrap.
  // With limite 100, inicio 90 and tamanho 2^64-5, the sum wraps to 85 and would pass, but 2^64-5
  // > 10 fails here. An empty range at limite itself fits.
  return inicio <= limite && tamanho <= limite - inicio;
}

// libzip's messages on opening, in the launcher's language.
std::string mensagem_libzip(int codigo, const char* original) {
  // Gives fixed texts for the libzip codes a malformed archive yields. Any other code keeps
  // libzip's own text behind a prefix, or "?" when it gives none.
  switch (codigo) {
    case ZIP_ER_MULTIDISK:
      return "arquivo zip em vários volumes";
    case ZIP_ER_MEMORY:
      return "memória insuficiente para ler o zip";
    case ZIP_ER_EOF:
      return "fim inesperado do zip";
    case ZIP_ER_NOZIP:
      return "não é um arquivo zip";
    case ZIP_ER_INCONS:
      return "arquivo zip inconsistente";
    default:
      return std::string("erro do leitor zip: ") + (original ? original : "?");
  }
}

// Reads the code and text out of a libzip error structure. The caller still owns that structure
// and calls zip_error_fini afterwards.
std::string mensagem_libzip(zip_error_t* erro) {
  return mensagem_libzip(zip_error_code_zip(erro), zip_error_strerror(erro));
}

// Code page 437, the zip format's default, upper half (the lower half is ASCII).
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Encodes each byte as UTF-8. ASCII is copied as itself; an upper-half byte goes through the table
// and becomes two bytes below U+0800 or three above. For example, code point 0x00E9 gives 0xC3
// 0xA9, and 0x2591 gives 0xE2 0x96 0x91.
std::string de_cp437(std::string_view bytes) {
  std::string s;
  // Twice the input covers ASCII and two-byte code points. Three-byte ones just grow the string.
  s.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      s += c;
      continue;
    }
    const char16_t cp = kCp437[b - 0x80];
    if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
    } else {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// zlib CRC-32 of a name, seeded with 0. It tells whether a Unicode path field was made for the
// stored name.
std::uint32_t crc32_de(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The body of the first extra field with this id, if any.
std::optional<std::string_view> campo_extra(std::string_view extra, std::uint16_t id) {
  // Walks records made of a 16-bit id, a 16-bit body size, then the body. A record whose size runs
  // past the end stops the walk with no result. p never passes extra.size(), because a step is
  // taken only after its body fits, so the subtractions cannot wrap.
  std::size_t p = 0;
  while (extra.size() - p >= 4) {
    const std::uint16_t este = le16(extra, p);
    const std::uint16_t tamanho = le16(extra, p + 2);
    if (extra.size() - p - 4 < tamanho) return std::nullopt;
    if (este == id) return extra.substr(p + 4, tamanho);
    p += 4 + std::size_t{tamanho};
  }
  return std::nullopt;
}

// The central directory's extent as the end records declare it, taken from the ZIP64 records when
// a locator is present.
struct Fim {
  std::uint64_t quantidade = 0;
  std::uint64_t tamanho_central = 0;
  std::uint64_t inicio_central = 0;
  std::uint64_t limite_central = 0;  // where the end records begin
};

// The end of central directory record must close the archive exactly (its comment
// running to the last byte); a ZIP64 locator right before it takes over its counts.
Resultado<Fim> ler_fim(std::string_view z) {
  if (z.size() < kTamanhoFim) return recusado("não é um arquivo zip");
  const std::uint64_t ultimo = z.size() - kTamanhoFim;
  // The end record's comment is at most 0xFFFF bytes, so the record cannot start earlier than that
  // many bytes before its last possible position.
  const std::uint64_t primeiro = ultimo > 0xFFFF ? ultimo - 0xFFFF : 0;
  std::optional<std::uint64_t> achado;
  // Counts down from ultimo to primeiro inclusive; starting at ultimo + 1 avoids wrapping below 0.
  // The record nearest the end is taken, and only if its comment length equals the bytes left
  // after it. For example, a 1000-byte file with a 10-byte comment must have the record at 968.
  for (std::uint64_t p = ultimo + 1; p-- > primeiro;) {
    if (le32(z, p) == kAssinaturaFim && le16(z, p + 20) == ultimo - p) {
      achado = p;
      break;
    }
  }
  if (!achado) return recusado("não é um arquivo zip");
  const std::uint64_t p = *achado;
  Fim f;
  // Both disk numbers must be 0, and this disk's entry count must equal the total; otherwise
  // entries lie on other volumes.
  if (le16(z, p + 4) != 0 || le16(z, p + 6) != 0 || le16(z, p + 8) != le16(z, p + 10))
    return recusado("arquivo zip em vários volumes");
  f.quantidade = le16(z, p + 10);
  f.tamanho_central = le32(z, p + 12);
  f.inicio_central = le32(z, p + 16);
  f.limite_central = p;
  // The ZIP64 locator, when present, sits immediately before the end record. Its values then
  // replace the 16- and 32-bit counts read above.
  if (p >= kTamanhoLocalizador64 &&
      le32(z, p - kTamanhoLocalizador64) == kAssinaturaLocalizador64) {
    const std::uint64_t l = p - kTamanhoLocalizador64;
    // The disk holding the ZIP64 end must be 0, and the total disk count at most 1.
    if (le32(z, l + 4) != 0 || le32(z, l + 16) > 1)
      return recusado("arquivo zip em vários volumes");
    const std::uint64_t r = le64(z, l + 8);
    // The ZIP64 end record must fit wholly before the locator and carry its own signature.
    if (!cabe(r, kTamanhoFim64, l) || le32(z, r) != kAssinaturaFim64)
      return recusado("fim do diretório central zip64 ilegível");
    if (le32(z, r + 16) != 0 || le32(z, r + 20) != 0 || le64(z, r + 24) != le64(z, r + 32))
      return recusado("arquivo zip em vários volumes");
    f.quantidade = le64(z, r + 32);
    f.tamanho_central = le64(z, r + 40);
    f.inicio_central = le64(z, r + 48);
    // From here on, the central directory must end before the ZIP64 end record rather than before
    // the classic one.
    f.limite_central = r;
  }
  // The directory must lie wholly before the end records. An offset or size reaching into them or
  // past the file is refused.
  if (!cabe(f.inicio_central, f.tamanho_central, f.limite_central))
    return recusado("diretório central fora do arquivo");
  // Every record takes at least 46 bytes: a count beyond that is a lie, found cheaply.
  if (f.quantidade > f.tamanho_central / kTamanhoCentral)
    return recusado("diretório central menor que o declarado");
  return f;
}

// One central directory record at p; advances p past it.
// `armazenado` receives the name's bytes as libzip keeps them (before any decoding).
Resultado<EntradaZip> ler_registro(std::string_view z, std::uint64_t& p, std::uint64_t fim,
                                   std::string& armazenado) {
  // The fixed part, and below it the name, extra and comment, must fit before the directory's
  // declared end, so a record never reads into the end records.
  if (!cabe(p, kTamanhoCentral, fim) || le32(z, p) != kAssinaturaCentral)
    return recusado("diretório central ilegível");
  const std::uint16_t tam_nome = le16(z, p + 28);
  const std::uint16_t tam_extra = le16(z, p + 30);
  const std::uint16_t tam_comentario = le16(z, p + 32);
  // Summed in 64 bits: three 16-bit lengths can reach 196605.
  const std::uint64_t variavel = std::uint64_t{tam_nome} + tam_extra + tam_comentario;
  if (!cabe(p + kTamanhoCentral, variavel, fim)) return recusado("diretório central ilegível");

  EntradaZip e;
  const std::uint16_t flags = le16(z, p + 8);
  // This value, like atributos, is replaced by libzip's own in abrir.
  e.sistema = static_cast<std::uint8_t>(le16(z, p + 4) >> 8);
  e.cifrada = (flags & kFlagCifrada) != 0;
  e.metodo = le16(z, p + 10);
  e.crc = le32(z, p + 16);
  e.comprimido = le32(z, p + 20);
  e.descompactado = le32(z, p + 24);
  const std::uint16_t disco = le16(z, p + 34);
  e.atributos = le32(z, p + 38);
  e.cabecalho_local = le32(z, p + 42);
  e.nome_cru = std::string(z.substr(p + kTamanhoCentral, tam_nome));
  const std::string_view extra = z.substr(p + kTamanhoCentral + tam_nome, tam_extra);
  // p moves past the whole record here. The code below reads only from the copies and views
  // already taken.
  p += kTamanhoCentral + variavel;

  // ZIP64: each field that holds its all-ones marker continues in the extra field, in order.
  if (e.descompactado == 0xFFFFFFFF || e.comprimido == 0xFFFFFFFF ||
      e.cabecalho_local == 0xFFFFFFFF || disco == 0xFFFF) {
    // The ZIP64 extra holds 8-byte values, only for the fields carrying the marker, in a fixed
    // order: uncompressed size, compressed size, local offset. A 4-byte disk number follows. q
    // walks them in that order, and a missing field or a short body refuses the entry.
    const auto z64 = campo_extra(extra, kCampoZip64);
    std::size_t q = 0;
    auto proximo = [&](std::uint64_t& campo) {
      if (!z64 || z64->size() - q < 8) return false;
      campo = le64(*z64, q);
      q += 8;
      return true;
    };
    if ((e.descompactado == 0xFFFFFFFF && !proximo(e.descompactado)) ||
        (e.comprimido == 0xFFFFFFFF && !proximo(e.comprimido)) ||
        (e.cabecalho_local == 0xFFFFFFFF && !proximo(e.cabecalho_local)))
      return recusado("campo zip64 ausente: " + e.nome_cru);
    if (disco == 0xFFFF && (!z64 || z64->size() - q < 4 || le32(*z64, q) != 0))
      return recusado("arquivo zip em vários volumes");
  } else if (disco != 0) {
    return recusado("arquivo zip em vários volumes");
  }

  // The Unicode path field counts only when it was made for this very name (as libzip
  // takes it); otherwise the flag or a valid UTF-8 spelling says UTF-8, else code page 437.
  const auto unicode = campo_extra(extra, kCampoNomeUnicode);
  // The field's body is a version byte of 1, the CRC-32 of the stored name, then the UTF-8 name. A
  // field whose CRC speaks of another name is ignored.
  if (unicode && unicode->size() >= 5 && (*unicode)[0] == 1 &&
      le32(*unicode, 1) == crc32_de(e.nome_cru)) {
    e.nome = std::string(unicode->substr(5));
    // libzip keeps the field's name in this case, so that name is what abrir compares.
    armazenado = e.nome;
    return e;
  }
  armazenado = e.nome_cru;
  // A name that is valid UTF-8 is taken as UTF-8 even without the flag; a pure-ASCII name reads
  // the same either way.
  if ((flags & kFlagUtf8) != 0 || utf8_valido(e.nome_cru)) {
    e.nome = e.nome_cru;
  } else {
    e.nome = de_cp437(e.nome_cru);
  }
  return e;
}

// Whether libzip holds the same name. A name with a NUL is left to the name check,
// which refuses it: libzip blanks the NUL, or cuts the name there.
bool mesmo_nome_do_libzip(const std::string& armazenado, const char* do_libzip) {
  return armazenado.find('\0') != std::string::npos || armazenado == do_libzip;
}

}  // namespace

// Only the end records are read. No entry is parsed and libzip is not involved.
Resultado<std::uint64_t> LeitorZip::contar_entradas(std::string_view arquivo) {
  auto fim = ler_fim(arquivo);
  if (!fim.ok()) return std::move(fim).erro();
  return fim->quantidade;
}

Resultado<LeitorZip> LeitorZip::abrir(std::string_view arquivo) {
  // Our end-record checks run first, so an archive they refuse never reaches libzip.
  auto fim = ler_fim(arquivo);
  if (!fim.ok()) return std::move(fim).erro();

  zip_error_t erro;
  zip_error_init(&erro);
  // freep 0 means libzip reads the caller's bytes in place and never frees them, which is why the
  // bytes must outlive the reader.
  zip_source_t* fonte = zip_source_buffer_create(arquivo.data(), arquivo.size(), 0, &erro);
  if (!fonte) {
    std::string m = mensagem_libzip(&erro);
    zip_error_fini(&erro);
    return recusado(std::move(m));
  }
  ::zip* z = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
  if (!z) {
    // When the open fails, the source still belongs to the caller and is freed here. On success
    // the archive owns it.
    zip_source_free(fonte);
    std::string m = mensagem_libzip(&erro);
    zip_error_fini(&erro);
    return recusado(std::move(m));
  }
  zip_error_fini(&erro);
  // libzip's work ends with this function: its reading only vouches for ours.
  struct Descartar {
    void operator()(::zip* z) const { zip_discard(z); }
  };
  // Every return below, refusals included, discards the archive.
  const std::unique_ptr<::zip, Descartar> dono(z);
  // The reader keeps a view of the bytes and the directory's start, which bounds every local
  // header and data range in dados.
  LeitorZip leitor(arquivo, fim->inicio_central);

  const zip_int64_t quantos = zip_get_num_entries(z, 0);
  // libzip's entry count must equal the one from our end records, so both readings cover the same
  // number of entries.
  if (quantos < 0 || static_cast<std::uint64_t>(quantos) != fim->quantidade)
    return recusado("diretório central inconsistente");
  leitor.entradas_.reserve(fim->quantidade);
  std::uint64_t p = fim->inicio_central;
  const std::uint64_t fim_central = fim->inicio_central + fim->tamanho_central;
  // Records are parsed in directory order, so libzip's index i and our i-th record are compared as
  // the same entry.
  for (std::uint64_t i = 0; i < fim->quantidade; ++i) {
    std::string armazenado;
    auto e = ler_registro(arquivo, p, fim_central, armazenado);
    if (!e.ok()) return std::move(e).erro();
    zip_stat_t st;
    zip_stat_init(&st);
    // ZIP_FL_ENC_RAW asks for the name without libzip's decoding. The name and both sizes must
    // match our parse, and so must the CRC when libzip reports one.
    if (zip_stat_index(z, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !mesmo_nome_do_libzip(armazenado, st.name) || !(st.valid & ZIP_STAT_SIZE) ||
        st.size != e->descompactado || !(st.valid & ZIP_STAT_COMP_SIZE) ||
        st.comp_size != e->comprimido || ((st.valid & ZIP_STAT_CRC) && st.crc != e->crc))
      return recusado("diretório central inconsistente");
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0)
      return recusado("diretório central inconsistente");
    e->sistema = sistema;
    e->atributos = atributos;
    leitor.entradas_.push_back(std::move(e).valor());
  }
  // The records must fill the declared directory exactly; bytes left after the last record are
  // refused.
  if (p != fim_central) return recusado("diretório central inconsistente");
  return leitor;
}

Resultado<std::string_view> LeitorZip::dados(std::size_t i) const {
  // i is not checked here; the caller passes an index below quantidade().
  const EntradaZip& e = entradas_[i];
  const std::uint64_t p = e.cabecalho_local;
  // The local header must fit wholly before the central directory's start.
  if (!cabe(p, kTamanhoLocal, inicio_central_) || le32(arquivo_, p) != kAssinaturaLocal)
    return recusado("cabeçalho local inválido: " + e.nome);
  const std::uint16_t tam_nome = le16(arquivo_, p + 26);
  const std::uint16_t tam_extra = le16(arquivo_, p + 28);
  // The local name must equal the central one byte for byte. The local extra field is only
  // skipped, and its length may differ from the central one.
  if (!cabe(p + kTamanhoLocal, std::uint64_t{tam_nome} + tam_extra, inicio_central_) ||
      arquivo_.substr(p + kTamanhoLocal, tam_nome) != e.nome_cru)
    return recusado("cabeçalho local com outro nome: " + e.nome);
  // The data starts after the local header's own name and extra field. Its size comes from the
  // central record.
  const std::uint64_t inicio = p + kTamanhoLocal + tam_nome + tam_extra;
  if (!cabe(inicio, e.comprimido, inicio_central_))
    return recusado("dados fora do arquivo: " + e.nome);
  return arquivo_.substr(inicio, e.comprimido);
}

// Runs the same checks as dados and drops the view.
Resultado<void> LeitorZip::localizar(std::size_t i) const {
  auto d = dados(i);
  if (!d.ok()) return std::move(d).erro();
  return {};
}

Resultado<void> LeitorZip::conferir_metodo(std::size_t i) const {
  const EntradaZip& e = entradas_[i];
  if (e.metodo != kMetodoGuardado && e.metodo != kMetodoDeflate)
    return recusado("método de compressão não suportado (" + std::to_string(e.metodo) +
                    "): " + e.nome);
  return {};
}

Resultado<LeituraDeEntrada> LeitorZip::abrir_entrada(std::size_t i) const {
  // The method and encryption are refused before the local header is read.
  if (auto m = conferir_metodo(i); !m.ok()) return std::move(m).erro();
  if (entradas_[i].cifrada) return recusado("entrada cifrada");
  auto d = dados(i);
  if (!d.ok()) return std::move(d).erro();
  LeituraDeEntrada leitura(*d, entradas_[i]);
  // Without an inflater, inflateInit2 failed in the constructor, and that is reported as memory
  // shortage.
  if (entradas_[i].metodo == kMetodoDeflate && !leitura.inflador_)
    return recusado("memória insuficiente para ler o zip");
  return leitura;
}

// zlib's stream must stay where it was initialised: it lives on the heap.
struct LeituraDeEntrada::Inflador {
  // inflateInit2 ties zlib's state to this z_stream's address. Moving a LeituraDeEntrada moves
  // only the pointer, never this struct.
  z_stream z{};
  // Set only after a successful inflateInit2, so inflateEnd runs only for an initialised stream.
  bool iniciado = false;
  bool fim = false;
  // The views that inflar returns point into this block, and the next call overwrites it.
  std::unique_ptr<char[]> bloco = std::make_unique<char[]>(kBloco);
  ~Inflador() {
    if (iniciado) inflateEnd(&z);
  }
};

LeituraDeEntrada::LeituraDeEntrada(std::string_view dados, const EntradaZip& e)
    : dados_(dados), entrada_(&e) {
  // Stored entries get no inflater and are served straight from dados_.
  if (e.metodo != kMetodoDeflate) return;
  auto inflador = std::make_unique<Inflador>();
  // Raw Deflate, as zip stores it: no zlib header, a 32 KiB window.
  if (inflateInit2(&inflador->z, -MAX_WBITS) != Z_OK) return;
  inflador->iniciado = true;
  inflador_ = std::move(inflador);
}

// The source is left with a null inflater, so its destructor does not touch the stream.
LeituraDeEntrada::LeituraDeEntrada(LeituraDeEntrada&& o) noexcept
    : dados_(o.dados_),
      entrada_(o.entrada_),
      inflador_(std::move(o.inflador_)),
      crc_(o.crc_),
      produzido_(o.produzido_) {}

// Defined here, where Inflador is complete, so the unique_ptr can delete it.
LeituraDeEntrada::~LeituraDeEntrada() = default;

Resultado<std::string_view> LeituraDeEntrada::ler() {
  std::string_view lido;
  if (inflador_) {
    auto r = inflar();
    if (!r.ok()) return r;
    lido = *r;
  } else {
    // Stored: the bytes are the archive's own, read in place.
    lido = dados_.substr(0, kBloco);
    dados_.remove_prefix(lido.size());
  }
  // An empty read marks the end; only then are the size and the CRC checked, and a mismatch turns
  // the end into an error.
  if (lido.empty()) return terminar();
  // The CRC runs over the produced bytes across all calls, seeded with 0 like crc32_de.
  crc_ = static_cast<std::uint32_t>(
      crc32_z(crc_, reinterpret_cast<const Bytef*>(lido.data()), lido.size()));
  produzido_ += lido.size();
  return lido;
}

Resultado<std::string_view> LeituraDeEntrada::inflar() {
  Inflador& f = *inflador_;
  // After the stream's end, every call yields an empty view, which ler turns into the final check.
  if (f.fim) return std::string_view();
  f.z.next_out = reinterpret_cast<Bytef*>(f.bloco.get());
  f.z.avail_out = static_cast<uInt>(kBloco);
  // Fills the whole block unless the stream ends, so most views are kBloco bytes long.
  while (f.z.avail_out > 0) {
    if (f.z.avail_in == 0 && !dados_.empty()) {
      // avail_in is a 32-bit uInt, so input is fed in parts of at most 1 GiB.
      const std::size_t parte = std::min<std::size_t>(dados_.size(), 1u << 30);
      f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados_.data()));
      f.z.avail_in = static_cast<uInt>(parte);
      dados_.remove_prefix(parte);
    }
    const int r = inflate(&f.z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      f.fim = true;
      break;
    }
    // No input is left, yet the Deflate stream has not ended: the compressed data is cut short.
    if (r == Z_BUF_ERROR && f.z.avail_in == 0 && dados_.empty())
      return Erro(TipoErro::Sistema, "dados comprimidos truncados: " + entrada_->nome);
    // Z_BUF_ERROR in other cases only means no progress this round. Any other code means corrupt
    // data.
    if (r != Z_OK && r != Z_BUF_ERROR)
      return Erro(TipoErro::Sistema, "dados comprimidos inválidos: " + entrada_->nome);
  }
  // The view spans only what inflate wrote: kBloco minus the space left.
  return std::string_view(f.bloco.get(), kBloco - f.z.avail_out);
}

Resultado<std::string_view> LeituraDeEntrada::terminar() {
  // The totals cover the whole entry. A declared size of 1000 against 999 produced fails here even
  // when the CRC would match.
  if (produzido_ != entrada_->descompactado)
    return Erro(TipoErro::Sistema, "tamanho diferente do declarado: " + entrada_->nome);
  if (crc_ != entrada_->crc)
    return Erro(TipoErro::Sistema, "CRC-32 não confere: " + entrada_->nome);
  return std::string_view();
}

}  // namespace lirno::apps
