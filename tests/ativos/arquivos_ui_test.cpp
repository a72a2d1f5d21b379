// Tests: the asset table this build embeds (keys, contents, script hashes, kit manifest,
// fonts, licences and logos) and the ln-ativos command that shows it.
#include <openssl/evp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/ativos/tabela.hpp"

namespace lirno::ativos {
namespace {

namespace fs = std::filesystem;

// All 39 keys in the order iterar yields them: byte-wise, so uppercase LICENCA sorts before
// lowercase names and /fontes/ before /index.html.
const std::vector<std::string> kChaves = {
    "/app.js",
    "/estilo.css",
    "/fontes/LICENCA-DM-Sans.txt",
    "/fontes/LICENCA-IBM-Plex.txt",
    "/fontes/LICENCA-Outfit.txt",
    "/fontes/dm-sans-latin-400-normal.woff2",
    "/fontes/dm-sans-latin-500-normal.woff2",
    "/fontes/dm-sans-latin-700-normal.woff2",
    "/fontes/ibm-plex-mono-latin-400-normal.woff2",
    "/fontes/ibm-plex-mono-latin-500-normal.woff2",
    "/fontes/ibm-plex-sans-latin-400-normal.woff2",
    "/fontes/ibm-plex-sans-latin-500-normal.woff2",
    "/fontes/ibm-plex-sans-latin-600-normal.woff2",
    "/fontes/ibm-plex-sans-latin-700-normal.woff2",
    "/fontes/outfit-latin-600-normal.woff2",
    "/index.html",
    "/instalador.css",
    "/instalador.html",
    "/instalador.js",
    "/logos/launcher-icone.png",
    "/logos/lirno-claro.svg",
    "/logos/lirno-escuro.svg",
    "/logos/lnquadro-claro.svg",
    "/logos/lnquadro-escuro.svg",
    "/logos/lnrumo-claro.svg",
    "/logos/lnrumo-escuro.svg",
    "/logos/lnselo-claro.svg",
    "/logos/lnselo-escuro.svg",
    "/logos/lntarso-claro.svg",
    "/logos/lntarso-escuro.svg",
    "/mini.css",
    "/mini.html",
    "/mini.js",
    "/vendor/lirno-ui/FONTE.txt",
    "/vendor/lirno-ui/VERSAO",
    "/vendor/lirno-ui/icones.svg",
    "/vendor/lirno-ui/lirno-ui.css",
    "/vendor/lirno-ui/lirno-ui.js",
    "/vendor/lirno-ui/lirno-ui.sha256",
};

// Drops the key's leading slash so the path appends under LIRNO_FONTE_UI. A file that cannot be
// opened reads as an empty string.
std::string ler_fonte(const std::string& chave) {
  std::ifstream f(fs::path(LIRNO_FONTE_UI) / chave.substr(1), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A missing key becomes a marker naming it, so a failed comparison shows which key was absent
// instead of an empty string.
std::string obter(const std::string& chave) {
  const auto b = arquivos_ui().obter(chave);
  if (!b) return "<ausente " + chave + ">";
  return {b->begin(), b->end()};
}

// Returns the raw 32-byte digest, not text; hex and base64 encode it as each check needs.
std::string sha256(std::string_view dados) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(dados.data(), dados.size(), d, &n, EVP_sha256(), nullptr);
  return {reinterpret_cast<const char*>(d), n};
}

// Lowercase hex, two characters per byte, high nibble first.
std::string hex(std::string_view bytes) {
  static const char* k = "0123456789abcdef";
  std::string r;
  for (const unsigned char c : bytes) r += {k[c >> 4], k[c & 15]};
  return r;
}

// EVP_EncodeBlock writes 4 characters per 3 input bytes and a NUL. For 32 bytes that is 44
// characters plus 1, and resize to the returned count drops the NUL.
std::string base64(std::string_view bytes) {
  std::string r(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  r.resize(static_cast<std::size_t>(n));
  return r;
}

// Splits on LF. A last line without LF is kept, and a trailing LF adds no empty line.
std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::istringstream s(texto);
  for (std::string l; std::getline(s, l);) r.push_back(l);
  return r;
}

TEST(ArquivosUi, AsTrintaENoveChaves) {
  std::vector<std::string> chaves;
  for (const auto& a : arquivos_ui().iterar()) chaves.emplace_back(a.chave);
  EXPECT_EQ(chaves, kChaves);
}

TEST(ArquivosUi, ConteudoIgualAoDaPastaUi) {
  for (const auto& chave : kChaves) {
    // Skipped because their source is not under the UI folder.
    if (chave.starts_with("/fontes/")) continue;  // copied from the font packages at build time
    EXPECT_EQ(obter(chave), ler_fonte(chave)) << chave;
  }
}

// Lookups are exact: no slash is added, case is not folded, trailing slashes and dot segments are
// not normalized, and a folder prefix is not a key.
TEST(ArquivosUi, ChavesQueNaoExistem) {
  for (const std::string_view chave :
       {"index.html", "/INDEX.HTML", "/Index.html", "/index.html/", "/vendor/lirno-ui/",
        "/vendor/lirno-ui", "/fontes/../index.html", "/./index.html", "/favicon.ico"})
    EXPECT_FALSE(arquivos_ui().obter(chave).has_value()) << chave;
}

// Builds the expected CSP source for each global script in order, from the source file with CR LF
// turned into LF.
TEST(ArquivosUi, HashesDasPaginasSaoOsQuatroGlobais) {
  std::vector<std::string> esperados;
  for (const char* script :
       {"/app.js", "/mini.js", "/vendor/lirno-ui/lirno-ui.js", "/instalador.js"}) {
    std::string texto = ler_fonte(script);
    // Only the CR of each pair is erased, and the search resumes at the same index, where the LF
    // now sits.
    for (auto i = texto.find("\r\n"); i != std::string::npos; i = texto.find("\r\n", i))
      texto.erase(i, 1);
    esperados.push_back("'sha256-" + base64(sha256(texto)) + "'");
    // The quote and sha256- take 8 characters, the 44 base64 characters of 32 bytes follow, and a
    // closing quote gives 53.
    EXPECT_EQ(esperados.back().size(), 53u);
  }
  // Each page, and even the script key /app.js, gets exactly the four globals in that order, so
  // none of these pages adds an inline script.
  for (const char* pagina : {"/mini.html", "/index.html", "/instalador.html", "/app.js"}) {
    const auto hashes = arquivos_ui().hashes_de_scripts(pagina);
    EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), esperados) << pagina;
  }
}

// Four lines of lowercase hex digest, two spaces and the file name, in a fixed order, each checked
// against the embedded content.
TEST(ArquivosUi, ManifestoDoKitConfere) {
  const auto manifesto = linhas(obter("/vendor/lirno-ui/lirno-ui.sha256"));
  ASSERT_EQ(manifesto.size(), 4u);
  const std::vector<std::string> nomes = {"lirno-ui.css", "lirno-ui.js", "icones.svg", "VERSAO"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string conteudo = obter("/vendor/lirno-ui/" + nomes[i]);
    EXPECT_EQ(manifesto[i], hex(sha256(conteudo)) + "  " + nomes[i]);
    // The manifest's digests are over LF text.
    EXPECT_EQ(conteudo.find('\r'), std::string::npos) << nomes[i];
  }
}

TEST(ArquivosUi, VersaoENotaDeOrigem) {
  EXPECT_EQ(obter("/vendor/lirno-ui/VERSAO"), "0.3.5\n");
  const std::string js = obter("/vendor/lirno-ui/lirno-ui.js");
  EXPECT_TRUE(js.starts_with("// Lirno UI 0.3.5"));
  EXPECT_NE(js.find("versao: '0.3.5'"), std::string::npos);
  EXPECT_TRUE(obter("/vendor/lirno-ui/lirno-ui.css").starts_with("/* Lirno UI 0.3.5"));
  const auto fonte = linhas(obter("/vendor/lirno-ui/FONTE.txt"));
  ASSERT_EQ(fonte.size(), 4u);
  EXPECT_EQ(fonte[1], "versao: 0.3.5");
  // The origin line is checked only for its prefix.
  EXPECT_TRUE(fonte[2].starts_with("origem: lirno-launcher")) << fonte[2];
  // The commit is a 40-character lowercase hex hash.
  EXPECT_THAT(fonte[3], ::testing::MatchesRegex("commit: [0-9a-f]{40}"));
}

TEST(ArquivosUi, FontesWoff2ELicencas) {
  for (const auto& chave : kChaves) {
    if (!chave.ends_with(".woff2")) continue;
    // Every woff2 file starts with the wOF2 signature.
    EXPECT_TRUE(obter(chave).starts_with("wOF2")) << chave;
  }
  const std::pair<std::string, std::vector<std::string>> licencas[] = {
      {"/fontes/LICENCA-IBM-Plex.txt", {"IBMPlexSans", "IBMPlexMono"}},
      {"/fontes/LICENCA-DM-Sans.txt", {"DM Sans Project Authors"}},
      {"/fontes/LICENCA-Outfit.txt", {"Outfit Project Authors"}},
  };
  // Each attribution must appear before the licence title. An attribution that is not found gives
  // npos, which is not less, so the check fails.
  for (const auto& [chave, avisos] : licencas) {
    const std::string t = obter(chave);
    EXPECT_TRUE(t.starts_with("Copyright")) << chave;
    EXPECT_NE(t.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos) << chave;
    for (const auto& aviso : avisos) {
      const auto pos = t.find(aviso);
      EXPECT_LT(pos, t.find("SIL OPEN FONT LICENSE")) << chave << " " << aviso;
    }
  }
}

// PNG layout: an 8-byte signature, then the IHDR length and type, width at 16, height at 20, bit
// depth at 24 and colour type at 25. Over 33 bytes holds the whole IHDR chunk with its CRC.
TEST(ArquivosUi, IconeDoLauncherPng512Rgba) {
  const std::string png = obter("/logos/launcher-icone.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Reads four bytes as a big-endian unsigned value, the byte order PNG uses.
  auto be32 = [&](std::size_t i) {
    return (std::uint32_t(std::uint8_t(png[i])) << 24) |
           (std::uint32_t(std::uint8_t(png[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[i + 2])) << 8) | std::uint32_t(std::uint8_t(png[i + 3]));
  };
  EXPECT_EQ(be32(16), 512u);
  EXPECT_EQ(be32(20), 512u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // RGBA
}

TEST(ArquivosUi, LogosComTitulosECores) {
  struct Caso {
    std::string arquivo, titulo, descricao, fundo, marca;
  };
  const Caso casos[] = {
      {"lirno-claro", "Lirno Launcher: foguete", "", "#7C3AED", "#FFFFFF"},
      {"lirno-escuro", "Lirno Launcher: foguete", "", "#FFFFFF", "#7C3AED"},
      {"lntarso-claro", "LnTarso ícone", "LnTarso — ícone quadrado, tema claro", "#14305F",
       "#FFFFFF"},
      {"lntarso-escuro", "LnTarso ícone (escuro)", "LnTarso — ícone quadrado, tema escuro",
       "#89CFF0", "#0C2142"},
      {"lnquadro-claro", "LnQuadro ícone", "LnQuadro — ícone quadrado, tema claro", "#722F37",
       "#FFFFFF"},
      {"lnquadro-escuro", "LnQuadro ícone (escuro)", "LnQuadro — ícone quadrado, tema escuro",
       "#FDA4AF", "#4A1A21"},
      {"lnselo-claro", "LnSelo: pluma", "", "#0B6B4F", "#FFFFFF"},
      {"lnselo-escuro", "LnSelo: pluma (escuro)", "", "#6EE7B7", "#053D2D"},
      {"lnrumo-claro", "LnRumo ícone", "LnRumo — ícone quadrado, tema claro", "#A8480A", "#FFFFFF"},
      {"lnrumo-escuro", "LnRumo ícone (escuro)", "LnRumo — ícone quadrado, tema escuro", "#FDBA74",
       "#431407"},
  };
  for (const Caso& c : casos) {
    const std::string svg = obter("/logos/" + c.arquivo + ".svg");
    // Keys not starting with lirno are the app icons, with corner radius 18 and a role attribute
    // after the size. The launcher logos use 14 and carry the accent #C4B5FD.
    const bool app = !c.arquivo.starts_with("lirno");
    EXPECT_NE(svg.find("viewBox=\"0 0 80 80\""), std::string::npos) << c.arquivo;
    EXPECT_NE(svg.find("<title>" + c.titulo + "</title>"), std::string::npos) << c.arquivo;
    // An empty description means the SVG must have no desc element at all.
    if (c.descricao.empty())
      EXPECT_EQ(svg.find("<desc>"), std::string::npos) << c.arquivo;
    else
      EXPECT_NE(svg.find("<desc>" + c.descricao + "</desc>"), std::string::npos) << c.arquivo;
    const std::string quadrado = "<rect width=\"80\" height=\"80\" rx=\"" +
                                 std::string(app ? "18" : "14") + "\" fill=\"" + c.fundo + "\"/>";
    EXPECT_NE(svg.find(quadrado), std::string::npos) << c.arquivo;
    EXPECT_NE(svg.find("\"" + c.marca + "\""), std::string::npos) << c.arquivo;
    if (app)
      EXPECT_NE(svg.find("width=\"80\" height=\"80\" role"), std::string::npos) << c.arquivo;
    else
      EXPECT_NE(svg.find("#C4B5FD"), std::string::npos) << c.arquivo;
  }
}

// Exit code and the text read from the pipe; -1 when the command could not run or did not exit
// normally.
struct Saida {
  int codigo;
  std::string texto;
};

// `desvios`: the shell's redirections of the run; what reaches the pipe is read.
Saida executar(const std::string& argumentos, const std::string& desvios = "2>/dev/null") {
  // Arguments and redirections go to the shell as written, so callers quote what needs quoting.
  const std::string comando = std::string(LIRNO_LN_ATIVOS) + " " + argumentos + " " + desvios;
  FILE* p = ::popen(comando.c_str(), "r");
  if (!p) return {-1, ""};
  std::string texto;
  char buf[4096];
  // Reads until fread returns 0, at end of output or on error.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) texto.append(buf, n);
  // pclose returns the wait status. A run ended by a signal has no exit code and maps to -1.
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, texto};
}

TEST(LnAtivos, ListarLerHashes) {
  std::string todas;
  for (const auto& c : kChaves) todas += c + "\n";
  EXPECT_EQ(executar("listar").texto, todas);
  const Saida versao = executar("ler /vendor/lirno-ui/VERSAO");
  EXPECT_EQ(versao.codigo, 0);
  EXPECT_EQ(versao.texto, "0.3.5\n");
  EXPECT_EQ(executar("ler /logos/launcher-icone.png").texto, obter("/logos/launcher-icone.png"));
  // A missing key exits 1 with nothing on standard output.
  for (const char* ausente : {"index.html", "/INDEX.HTML"}) {
    const Saida s = executar(std::string("ler ") + ausente);
    EXPECT_EQ(s.codigo, 1) << ausente;
    EXPECT_EQ(s.texto, "") << ausente;
  }
  // The command's output must match the table's hashes for the page, one per line.
  for (const std::string pagina : {"/index.html", "/mini.html", "/instalador.html"}) {
    std::string hashes;
    for (const auto h : arquivos_ui().hashes_de_scripts(pagina)) hashes += std::string(h) + "\n";
    const Saida s = executar("hashes " + pagina);
    EXPECT_EQ(s.codigo, 0) << pagina;
    EXPECT_EQ(s.texto, hashes) << pagina;
  }
  // hashes answers for the table's pages only: a missing key, an empty one or a script is
  // refused, as ler refuses a missing key.
  for (const std::string chave :
       {"", "/nao-existe.html", "index.html", "/app.js", "/vendor/lirno-ui/lirno-ui.css"}) {
    // The single quotes keep the empty key as one argument rather than none.
    const std::string argumentos = "hashes '" + chave + "'";
    const Saida s = executar(argumentos);
    EXPECT_EQ(s.codigo, 1) << chave;
    EXPECT_EQ(s.texto, "") << chave;
    // 2>&1 first points stderr at the pipe, then stdout goes to /dev/null, so only the error line
    // is read.
    EXPECT_EQ(executar(argumentos, "2>&1 >/dev/null").texto,
              "ln-ativos: not a page: " + chave + "\n");
  }
  // No order at all, or an unknown one, is a usage error with exit 2.
  EXPECT_EQ(executar("").codigo, 2);
  EXPECT_EQ(executar("apagar /index.html").codigo, 2);
}

// Standard output on a device that takes nothing: each order fails with 1 and says why on
// standard error, whether the output fits in the stream's buffer or not.
TEST(LnAtivos, SaidaQueNaoSeGravaEhErro) {
  // Short text, a binary asset and a hash list, so both small and larger writes are covered.
  for (const char* ordem : {"listar", "ler /vendor/lirno-ui/VERSAO",
                            "ler /logos/launcher-icone.png", "hashes /index.html"}) {
    // Same redirection order as above. Every write to /dev/full fails, so the error text is what
    // reaches the pipe.
    const Saida s = executar(ordem, "2>&1 >/dev/full");
    EXPECT_EQ(s.codigo, 1) << ordem;
    EXPECT_TRUE(s.texto.starts_with("ln-ativos: write error: ")) << ordem << ": " << s.texto;
  }
}

}  // namespace
}  // namespace lirno::ativos
