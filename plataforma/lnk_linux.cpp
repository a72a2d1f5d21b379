// Our writer of the Shell Link (.lnk) binary format: header, LinkInfo with the target's
// local path, and the string data (description, relative path, working folder, arguments,
// icon). All numbers are little-endian; strings are UTF-16LE (the link says IsUnicode),
// except the LinkInfo's ANSI path, which carries '?' for what ANSI cannot hold next to its
// Unicode twin.
#include "plataforma/lnk.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <utf8proc.h>
#include <cerrno>

#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// LinkFlags
constexpr std::uint32_t kTemLinkInfo = 0x2;
constexpr std::uint32_t kTemNome = 0x4;
constexpr std::uint32_t kTemCaminhoRelativo = 0x8;
constexpr std::uint32_t kTemPastaDeTrabalho = 0x10;
constexpr std::uint32_t kTemArgumentos = 0x20;
constexpr std::uint32_t kTemIcone = 0x40;
constexpr std::uint32_t kUnicode = 0x80;
// FileAttributes
constexpr std::uint32_t kAtributoSomenteLeitura = 0x1;
constexpr std::uint32_t kAtributoPasta = 0x10;
constexpr std::uint32_t kAtributoArquivo = 0x20;
constexpr std::uint32_t kMostrarNormal = 1;         // SW_SHOWNORMAL
constexpr std::uint32_t kVolumeEPathLocal = 0x1;    // LinkInfoFlags
constexpr std::uint32_t kDiscoFixo = 3;             // DRIVE_FIXED
constexpr std::uint32_t kCabecalhoLinkInfo = 0x24;  // with the Unicode offsets
constexpr std::uint64_t kDe1601a1970 = 116444736000000000ull;
constexpr unsigned char kClsidDoLink[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::uint64_t filetime(const struct statx_timestamp& t) {
  if (t.tv_sec < 0) return kDe1601a1970;
  return kDe1601a1970 + static_cast<std::uint64_t>(t.tv_sec) * 10'000'000ull + t.tv_nsec / 100;
}

void u16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void u64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void por_u32(std::string& s, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s[pos + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// UTF-8 to UTF-16 code units; invalid bytes become U+FFFD.
std::u16string utf16(std::string_view t) {
  std::u16string r;
  while (!t.empty()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(t.data()),
                              static_cast<utf8proc_ssize_t>(t.size()), &cp);
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    t.remove_prefix(static_cast<std::size_t>(n));
    if (cp >= 0x10000) {
      cp -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (cp >> 10));
      r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      r += static_cast<char16_t>(cp);
    }
  }
  return r;
}

void utf16_com_nul(std::string& s, std::string_view t) {
  for (char16_t c : utf16(t)) u16(s, c);
  u16(s, 0);
}

// What an ANSI code page surely holds: ASCII; anything else is '?'.
void ansi_com_nul(std::string& s, std::string_view t) {
  for (char16_t c : utf16(t)) s += c < 0x80 ? static_cast<char>(c) : '?';
  s += '\0';
}

// A StringData entry: a count of UTF-16 units, then the units, no terminator.
bool texto_contado(std::string& s, std::string_view t) {
  const std::u16string u = utf16(t);
  if (u.size() > 0xFFFF) return false;
  u16(s, static_cast<std::uint16_t>(u.size()));
  for (char16_t c : u) u16(s, c);
  return true;
}

std::string link_info(const std::string& caminho_local, std::uint32_t serie) {
  std::string volume;  // VolumeID: size, drive type, serial, label offset, empty label
  u32(volume, 17);
  u32(volume, kDiscoFixo);
  u32(volume, serie);
  u32(volume, 0x10);
  volume += '\0';

  std::string s(kCabecalhoLinkInfo, '\0');
  const auto pos_volume = static_cast<std::uint32_t>(s.size());
  s += volume;
  const auto pos_local = static_cast<std::uint32_t>(s.size());
  ansi_com_nul(s, caminho_local);
  const auto pos_sufixo = static_cast<std::uint32_t>(s.size());
  s += '\0';
  const auto pos_local_u = static_cast<std::uint32_t>(s.size());
  utf16_com_nul(s, caminho_local);
  const auto pos_sufixo_u = static_cast<std::uint32_t>(s.size());
  u16(s, 0);

  por_u32(s, 0, static_cast<std::uint32_t>(s.size()));
  por_u32(s, 4, kCabecalhoLinkInfo);
  por_u32(s, 8, kVolumeEPathLocal);
  por_u32(s, 12, pos_volume);
  por_u32(s, 16, pos_local);
  por_u32(s, 20, 0);  // no network location
  por_u32(s, 24, pos_sufixo);
  por_u32(s, 28, pos_local_u);
  por_u32(s, 32, pos_sufixo_u);
  return s;
}

}  // namespace

ResultadoSo<LinkDoShell> LinkDoShell::para_alvo(const fs::path& alvo) {
  struct statx st {};
  if (::statx(AT_FDCWD, alvo.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    return erro_de_errno(errno);
  LinkDoShell l;
  std::error_code ec;
  l.alvo_ = fs::absolute(alvo, ec);
  if (ec) return erro_de_errno(ec.value());
  l.atributos_ = S_ISDIR(st.stx_mode) ? kAtributoPasta : kAtributoArquivo;
  if ((st.stx_mode & 0222) == 0) l.atributos_ |= kAtributoSomenteLeitura;
  l.escrita_ = filetime(st.stx_mtime);
  l.acesso_ = filetime(st.stx_atime);
  // Some file systems report a zero birth time instead of leaving it out.
  const bool tem_criacao =
      (st.stx_mask & STATX_BTIME) && (st.stx_btime.tv_sec != 0 || st.stx_btime.tv_nsec != 0);
  l.criacao_ = tem_criacao ? filetime(st.stx_btime) : l.escrita_;
  l.tamanho_ = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
  l.serie_do_volume_ = st.stx_dev_major << 20 | st.stx_dev_minor;
  return l;
}

ResultadoSo<std::string> LinkDoShell::bytes(const fs::path& caminho) const {
  std::error_code ec;
  const fs::path pasta = fs::absolute(caminho, ec).parent_path();
  const std::string relativo = ec ? std::string() : alvo_.lexically_relative(pasta).string();
  std::uint32_t bandeiras = kTemLinkInfo | kUnicode;
  if (descricao_) bandeiras |= kTemNome;
  if (!relativo.empty()) bandeiras |= kTemCaminhoRelativo;
  if (pasta_de_trabalho_) bandeiras |= kTemPastaDeTrabalho;
  if (!argumentos_.empty()) bandeiras |= kTemArgumentos;
  if (icone_) bandeiras |= kTemIcone;

  std::string s;
  u32(s, 0x4C);  // ShellLinkHeader
  s.append(reinterpret_cast<const char*>(kClsidDoLink), sizeof kClsidDoLink);
  u32(s, bandeiras);
  u32(s, atributos_);
  u64(s, criacao_);
  u64(s, acesso_);
  u64(s, escrita_);
  u32(s, static_cast<std::uint32_t>(tamanho_));  // the low 32 bits, as the format keeps them
  u32(s, static_cast<std::uint32_t>(indice_icone_));
  u32(s, kMostrarNormal);
  u16(s, 0);  // no hot key
  u16(s, 0);
  u32(s, 0);
  u32(s, 0);

  s += link_info(alvo_.string(), serie_do_volume_);

  bool cabe = true;
  if (descricao_) cabe = texto_contado(s, *descricao_);
  if (!relativo.empty()) cabe = cabe && texto_contado(s, relativo);
  if (pasta_de_trabalho_) cabe = cabe && texto_contado(s, *pasta_de_trabalho_);
  if (!argumentos_.empty()) cabe = cabe && texto_contado(s, argumentos_);
  if (icone_) cabe = cabe && texto_contado(s, *icone_);
  if (!cabe) return erro_de_codigo_windows(codigo::kParametroInvalido);

  u32(s, 0);  // TerminalBlock: no extra data
  return s;
}

ResultadoSo<void> LinkDoShell::gravar(const fs::path& caminho) const {
  auto b = bytes(caminho);
  if (!b.ok()) return b.erro();
  return escrever_arquivo(caminho, *b);
}

}  // namespace lirno::plataforma
