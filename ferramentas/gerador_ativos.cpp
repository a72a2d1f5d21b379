// The asset-table builder: folder walk, Brotli, script hashes, perfect-hash index, C++ text.
#include "ferramentas/gerador_ativos.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "src/ativos/espalhamento.hpp"

namespace lirno::ferramentas {

namespace fs = std::filesystem;

namespace {

// Lowers only ASCII 'A'..'Z' and keeps every other byte, so the result has the same length and
// offsets as the input; scripts_embutidos relies on this to search the lowered copy and cut from
// the original.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string comprimir(std::string_view dados) {
  // BrotliEncoderMaxCompressedSize answers 0 when it cannot bound the input; then a guess of the
  // size plus 1024 is tried, and the encoder reports failure if the stream does not fit.
  std::size_t tamanho = BrotliEncoderMaxCompressedSize(dados.size());
  if (tamanho == 0) tamanho = dados.size() + 1024;
  std::string saida(tamanho, '\0');
  const bool ok =
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            dados.size(), reinterpret_cast<const std::uint8_t*>(dados.data()),
                            &tamanho, reinterpret_cast<std::uint8_t*>(saida.data()));
  // An empty result stands for failure, which montar_tabela reports as "cannot compress".
  if (!ok) return {};
  saida.resize(tamanho);
  return saida;
}

// The suffix check is case-insensitive, so "/INDEX.HTM" counts as a page.
bool e_html(std::string_view chave) {
  const std::string m = minusculas(chave);
  return m.ends_with(".html") || m.ends_with(".htm");
}

// The bytes as a C string literal, in octal escapes (an octal escape stops after three
// digits, so no following character can be read into it), in lines of about 100 columns.
void escrever_literal(std::ostringstream& o, std::string_view bytes) {
  // The column starts at 5 for the four spaces and the opening quote.
  o << "    \"";
  int coluna = 5;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Three octal digits of the byte, high to low: 0x41 (65 = 1·64 + 0·8 + 1) becomes \101.
    char esc[5] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                   static_cast<char>('0' + (b & 7)), '\0'};
    // Checked before each escape: 5 + 4·22 = 93 > 92, so each line holds 22 escapes and ends at
    // column 94. The adjacent literals are joined by the compiler, so the break adds no bytes.
    if (coluna > 92) {
      o << "\"\n    \"";
      coluna = 5;
    }
    o << esc;
    coluna += 4;
  }
  o << "\"";
}

// construir_indice returns at least one bucket and one slot even for no keys, so neither array is
// written empty.
void escrever_indice(std::ostringstream& o, const std::string& nome, const IndiceConstruido& i) {
  o << "constexpr std::uint32_t " << nome << "Deslocamentos[] = {";
  for (std::size_t k = 0; k < i.deslocamentos.size(); ++k)
    o << (k ? ", " : "") << i.deslocamentos[k] << "u";
  o << "};\nconstexpr std::int32_t " << nome << "Slots[] = {";
  for (std::size_t k = 0; k < i.slots.size(); ++k) o << (k ? ", " : "") << i.slots[k];
  o << "};\n";
}

// Escapes only the quote and backslash; every other byte is copied as it is.
std::string literal_de_texto(std::string_view s) {
  std::string r = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

}  // namespace

// Each key goes to a bucket by its seed-0 hash; each bucket then looks for a seed d from 1 that
// sends all its keys to free, distinct slots, and d is stored for the bucket. The keys must be
// distinct: equal keys share a bucket and a slot for every d, and the search would never end.
IndiceConstruido construir_indice(const std::vector<std::string>& chaves) {
  const std::size_t n = chaves.size();
  // About two keys per bucket and a quarter of the slots spare keep the search short.
  const std::size_t baldes = n / 2 + 1;
  for (std::size_t slots = n + n / 4 + 1;; slots += slots / 4 + 1) {
    IndiceConstruido r{std::vector<std::uint32_t>(baldes, 0), std::vector<std::int32_t>(slots, -1)};
    std::vector<std::vector<std::size_t>> por_balde(baldes);
    for (std::size_t k = 0; k < n; ++k)
      por_balde[ativos::espalhar(chaves[k], 0) % baldes].push_back(k);
    std::vector<std::size_t> ordem(baldes);
    for (std::size_t b = 0; b < baldes; ++b) ordem[b] = b;
    // Bigger buckets go first, while most slots are still free; the stable sort keeps equal-sized
    // buckets in index order, so the same keys give the same index on every build.
    std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) {
      return por_balde[a].size() > por_balde[b].size();
    });
    bool completo = true;
    for (const std::size_t b : ordem) {
      // Buckets are sorted by size, so the first empty one means all the rest are empty; their
      // displacement stays 0.
      if (por_balde[b].empty()) break;
      bool achou = false;
      for (std::uint32_t d = 1; d < 100000 && !achou; ++d) {
        std::vector<std::size_t> tomados;
        bool livre = true;
        for (const std::size_t k : por_balde[b]) {
          const std::size_t s = ativos::espalhar(chaves[k], d) % slots;
          // A slot is refused when an earlier bucket holds it or when another key of this bucket
          // already took it for this d.
          if (r.slots[s] != -1 || std::find(tomados.begin(), tomados.end(), s) != tomados.end()) {
            livre = false;
            break;
          }
          tomados.push_back(s);
        }
        if (!livre) continue;
        // Slots are written only after the whole bucket fits, so a rejected d leaves no trace.
        for (std::size_t j = 0; j < tomados.size(); ++j)
          r.slots[tomados[j]] = static_cast<std::int32_t>(por_balde[b][j]);
        r.deslocamentos[b] = d;
        achou = true;
      }
      // One bucket with no d below 100000 throws away the whole attempt, and the loop retries with
      // more slots.
      if (!achou) {
        completo = false;
        break;
      }
    }
    if (completo) return r;
  }
}

std::string hash_de_script(std::string_view texto) {
  std::string lf;
  lf.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" is hashed as "a\nb", while a lone CR
    // stays.
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    lf += texto[i];
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  EVP_Digest(lf.data(), lf.size(), digest, &tamanho, EVP_sha256(), nullptr);
  // Sized for the largest digest; the 32-byte SHA-256 encodes to 44 padded Base64 characters.
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(tamanho));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(b64), static_cast<std::size_t>(n)) +
         "'";
}

std::vector<std::string> scripts_embutidos(std::string_view html) {
  std::vector<std::string> scripts;
  const std::string m = minusculas(html);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t abre = m.find("<script", pos);
    if (abre == std::string::npos) break;
    // At the end of the text the next character counts as '>', so a trailing "<script" still opens
    // an element.
    const char depois = abre + 7 < m.size() ? m[abre + 7] : '>';
    if (depois != '>' && depois != ' ' && depois != '\t' && depois != '\n' && depois != '\r' &&
        depois != '/') {
      pos = abre + 7;  // "<scripts" or the like: not a script element
      continue;
    }
    // The tag ends at the first '>' after "<script"; the text runs to the next "</script" or to
    // the end of the page.
    const std::size_t fim_tag = m.find('>', abre);
    if (fim_tag == std::string::npos) break;
    const std::string_view atributos = std::string_view(m).substr(abre + 7, fim_tag - abre - 7);
    const std::size_t fecha = m.find("</script", fim_tag);
    const std::size_t fim = fecha == std::string::npos ? m.size() : fecha;
    bool externo = false;
    for (std::size_t a = atributos.find("src"); a != std::string_view::npos;
         a = atributos.find("src", a + 3)) {
      // "src" counts only at the start of the attributes or after whitespace, and only when
      // followed by optional spaces or tabs and '='; so "data-src=x" leaves the script inline.
      const bool antes_ok = a == 0 || atributos[a - 1] == ' ' || atributos[a - 1] == '\t' ||
                            atributos[a - 1] == '\n' || atributos[a - 1] == '\r';
      std::size_t b = a + 3;
      while (b < atributos.size() && (atributos[b] == ' ' || atributos[b] == '\t')) ++b;
      if (antes_ok && b < atributos.size() && atributos[b] == '=') externo = true;
    }
    // Cut from the original html, not the lowered copy, so the hash covers the text as written.
    if (!externo) scripts.emplace_back(html.substr(fim_tag + 1, fim - fim_tag - 1));
    pos = fim;
  }
  return scripts;
}

ResultadoGerador<std::vector<ArquivoFonte>> ler_pasta(const fs::path& pasta) {
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) return Falha{"not a folder: " + pasta.string()};
  std::vector<ArquivoFonte> arquivos;
  // Errors from the walk end the loop and are reported after it; an error from the status read
  // does the same through the break.
  for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    // symlink_status reads the link itself rather than its target, so any link aborts the walk
    // instead of being followed.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_symlink(st)) return Falha{"a link in the frontend folder: " + it->path().string()};
    if (fs::is_directory(st)) continue;
    if (!fs::is_regular_file(st)) return Falha{"not a regular file: " + it->path().string()};
    std::ifstream f(it->path(), std::ios::binary);
    std::ostringstream conteudo;
    conteudo << f.rdbuf();
    if (!f) return Falha{"cannot read " + it->path().string()};
    // The key is "/" plus the relative path with "/" separators: a file at pasta/css/a.css becomes
    // "/css/a.css".
    arquivos.push_back(
        {"/" + it->path().lexically_relative(pasta).generic_string(), conteudo.str()});
  }
  if (ec) return Falha{"cannot walk " + pasta.string() + ": " + ec.message()};
  // Sorted by byte order, so the output does not depend on the order of the directory walk.
  std::sort(arquivos.begin(), arquivos.end(),
            [](const ArquivoFonte& a, const ArquivoFonte& b) { return a.chave < b.chave; });
  return arquivos;
}

ResultadoGerador<TabelaGerada> montar_tabela(const std::vector<ArquivoFonte>& arquivos,
                                             const std::vector<std::string>& scripts) {
  TabelaGerada t;
  // The map rejects repeated keys and also walks in key order, keeping chaves, comprimidos and
  // tamanhos aligned by index and paginas in key order.
  std::map<std::string, const ArquivoFonte*> por_chave;
  for (const ArquivoFonte& a : arquivos) {
    if (!por_chave.emplace(a.chave, &a).second) return Falha{"repeated key " + a.chave};
  }
  for (const auto& [chave, arquivo] : por_chave) {
    std::string comprimido = comprimir(arquivo->conteudo);
    if (comprimido.empty()) return Falha{"cannot compress " + chave};
    t.chaves.push_back(chave);
    t.comprimidos.push_back(std::move(comprimido));
    t.tamanhos.push_back(arquivo->conteudo.size());
    if (e_html(chave)) {
      PaginaGerada p{chave, {}};
      for (const std::string& s : scripts_embutidos(arquivo->conteudo))
        p.hashes.push_back(hash_de_script(s));
      t.paginas.push_back(std::move(p));
    }
  }
  // Global hashes follow the order of `scripts`, each over the whole file named, and every named
  // key must be in the folder.
  for (const std::string& s : scripts) {
    const auto it = por_chave.find(s);
    if (it == por_chave.end()) return Falha{"the script " + s + " is not in the folder"};
    t.hashes_globais.push_back(hash_de_script(it->second->conteudo));
  }
  t.indice = construir_indice(t.chaves);
  std::vector<std::string> chaves_paginas;
  for (const PaginaGerada& p : t.paginas) chaves_paginas.push_back(p.chave);
  t.indice_paginas = construir_indice(chaves_paginas);
  return t;
}

Disposicao dispor(const TabelaGerada& t) {
  Disposicao d;
  for (std::size_t i = 0; i < t.chaves.size(); ++i) {
    Posicao p{};
    // Offsets into the block: keys "/a" with a 10-byte stream, then "/b", give {0, 2, 2, 10} and
    // {12, 2, 14, …}.
    p.inicio_chave = static_cast<std::uint32_t>(d.bloco.size());
    p.tamanho_chave = static_cast<std::uint32_t>(t.chaves[i].size());
    d.bloco += t.chaves[i];
    p.inicio_dados = static_cast<std::uint32_t>(d.bloco.size());
    p.tamanho_dados = static_cast<std::uint32_t>(t.comprimidos[i].size());
    d.bloco += t.comprimidos[i];
    d.posicoes.push_back(p);
  }
  return d;
}

std::string escrever_cpp(const TabelaGerada& t) {
  std::ostringstream o;
  o << "// The embedded asset table, written by gerar_ativos at build time from the frontend"
       " folder.\n"
    << "#include \"src/ativos/tabela.hpp\"\n\nnamespace lirno::ativos {\n\nnamespace {\n\n";
  // Each key sits directly in front of its stream in one read-only block.
  const Disposicao d = dispor(t);
  // The leading "" keeps the initializer a valid literal when there are no files; the keys and
  // streams follow in dispor's order, so kRegistros' offsets point into this literal.
  o << "constexpr char kBytes[] =\n    \"\"";
  for (std::size_t i = 0; i < t.chaves.size(); ++i) {
    o << "\n    // " << t.chaves[i] << ": " << t.tamanhos[i] << " bytes in "
      << t.comprimidos[i].size() << "\n";
    escrever_literal(o, t.chaves[i]);
    o << "\n";
    escrever_literal(o, t.comprimidos[i]);
  }
  o << ";\n\n";
  o << "constexpr Registro kRegistros[] = {\n";
  for (const Posicao& r : d.posicoes)
    o << "    {" << r.inicio_chave << "u, " << r.tamanho_chave << "u, " << r.inicio_dados << "u, "
      << r.tamanho_dados << "u},\n";
  // A placeholder row keeps the array from being empty; kDados' span counts only the real rows.
  if (d.posicoes.empty()) o << "    {0u, 0u, 0u, 0u},\n";
  o << "};\n";
  escrever_indice(o, "kIndice", t.indice);
  o << "constexpr std::string_view kHashesGlobais[] = {";
  for (std::size_t i = 0; i < t.hashes_globais.size(); ++i)
    o << (i ? ",\n    " : "\n    ") << literal_de_texto(t.hashes_globais[i]);
  // The same placeholder rule applies here and for each page's hashes and the page table: the
  // spans in kDados and kPaginas use the real counts, so a placeholder is never reached.
  if (t.hashes_globais.empty()) o << "\"\"";
  o << "};\n";
  for (std::size_t i = 0; i < t.paginas.size(); ++i) {
    // Each page's array is named by its index, the same index its kPaginas row uses.
    o << "constexpr std::string_view kHashesPagina" << i << "[] = {";
    for (std::size_t j = 0; j < t.paginas[i].hashes.size(); ++j)
      o << (j ? ", " : "") << literal_de_texto(t.paginas[i].hashes[j]);
    if (t.paginas[i].hashes.empty()) o << "\"\"";
    o << "};\n";
  }
  o << "constexpr RegistroPagina kPaginas[] = {\n";
  for (std::size_t i = 0; i < t.paginas.size(); ++i)
    o << "    {" << literal_de_texto(t.paginas[i].chave) << ", std::span(kHashesPagina" << i << ", "
      << t.paginas[i].hashes.size() << ")},\n";
  if (t.paginas.empty()) o << "    {\"\", {}},\n";
  o << "};\n";
  escrever_indice(o, "kIndicePaginas", t.indice_paginas);
  // The block length comes from dispor rather than sizeof, so the literal's closing NUL is not
  // part of the bytes.
  o << "\nconstexpr DadosTabela kDados{\n"
    << "    std::string_view(kBytes, " << d.bloco.size() << "),\n"
    << "    std::span(kRegistros, " << d.posicoes.size() << "),\n"
    << "    {kIndiceDeslocamentos, kIndiceSlots},\n"
    << "    std::span(kHashesGlobais, " << t.hashes_globais.size() << "),\n"
    << "    std::span(kPaginas, " << t.paginas.size() << "),\n"
    << "    {kIndicePaginasDeslocamentos, kIndicePaginasSlots},\n};\n\n"
    << "constexpr TabelaAtivos kTabela(kDados);\n\n}  // namespace\n\n"
    << "const TabelaAtivos& arquivos_ui() { return kTabela; }\n\n}  // namespace lirno::ativos\n";
  return o.str();
}

}  // namespace lirno::ferramentas
