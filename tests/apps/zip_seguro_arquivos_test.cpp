// Safe zip extraction on the disk: file modes, names decoded to text, injected system
// failures, archives written by libzip, and nothing written for a refused archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos_extraidos.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/apoio/zip_cru.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using plataforma::OpExtracao;
using teste::arquivo_comprimido;
using teste::arquivo_guardado;
using teste::com_modo_unix;
using teste::EntradaCrua;
using teste::montar_zip;
using teste::pasta_crua;

// Limits shared by every extraction here; the first one is 64 MiB.
constexpr LimitesZip kLimites{64u << 20, 20000, 1000};

class ExtracaoNoDisco : public ::testing::Test {
 protected:
  // The destination exists before each test, so a refusal can be checked by it staying empty.
  ExtracaoNoDisco() { fs::create_directory(destino); }
  ~ExtracaoNoDisco() override { plataforma::limpar_falhas_extracao(); }

  // On success the result is the SHA-256 of the named executable's content.
  Resultado<std::string> extrair(const std::string& zip, std::string_view executavel = "app.exe") {
    return extrair_zip(zip, destino, executavel, kLimites);
  }
  std::string ler(const fs::path& relativo) { return teste::ler(destino / relativo); }

  teste::PastaTemporaria tmp;
  const fs::path destino = tmp / "destino";
};

// `lstat` does not follow links. Masking with 07777 keeps the setuid, setgid and sticky bits, so
// any of them would fail a comparison. A missing path gives 0, which matches no expected mode.
unsigned modo_de(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Seeded, so every run builds the same bytes; each generator output is truncated to one char.
std::string aleatorio(std::size_t n, unsigned semente) {
  std::mt19937 gerador(semente);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gerador());
  return s;
}

// Numbered repeating lines compress well under Deflate, then are cut to exactly `n` bytes.
std::string texto(std::size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "linha " + std::to_string(i) + " de texto comprimível\n";
  s.resize(n);
  return s;
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is counted in both calls, so
// a before-and-after comparison still shows leaks.
std::size_t descritores_abertos() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The umask would otherwise decide the modes; they must not depend on it.
class UmaskRestrita {
 public:
  // With umask 077 a file created with 0755 that honoured the umask would come out 0700, so the
  // expected modes prove extraction sets them itself.
  UmaskRestrita() : anterior_(::umask(077)) {}
  ~UmaskRestrita() { ::umask(anterior_); }

 private:
  mode_t anterior_;
};

TEST_F(ExtracaoNoDisco, ModosDoExecutavelDosBitsDeExecucaoEDasPastas) {
  UmaskRestrita umask;
  EntradaCrua ntfs = arquivo_guardado("ntfs.exe", "n");
  ntfs.sistema = teste::kSistemaNtfs;
  // The high 16 bits hold a Unix executable mode, but the entry's system is NTFS, so the mode must
  // be ignored and the file gets 0644.
  ntfs.atributos = 0100755u << 16;
  EntradaCrua dos = arquivo_guardado("leia.txt", "l");
  dos.atributos = 0x20;  // MS-DOS archive bit
  const auto r = extrair(montar_zip({
      arquivo_guardado("app.exe", "MZ"),
      com_modo_unix(arquivo_guardado("bin/ferramenta", "f"), 0100755),
      com_modo_unix(arquivo_guardado("bin/so_dono", "d"), 0100700),
      com_modo_unix(arquivo_guardado("bin/so_grupo", "g"), 0100654),
      com_modo_unix(arquivo_guardado("lib/dados.bin", "b"), 0100644),
      com_modo_unix(arquivo_guardado("script.sh", "s"), 0755),  // no type bits
      dos,
      ntfs,
      pasta_crua("vazia/"),
      com_modo_unix(pasta_crua("restrita/"), 040700),
  }));
  ASSERT_TRUE(r.ok()) << r.erro();
  // Only the owner execute bit counts: 0700 gives 0755 and 0654 gives 0644. A mode without type
  // bits still counts. The named executable is always 0755. Non-Unix attributes give 0644. Every
  // folder, including implied ones and the 040700 entry, gets 0755.
  const std::map<std::string, unsigned> esperado{
      {"app.exe", 0755},       {"bin/ferramenta", 0755},
      {"bin/so_dono", 0755},   {"bin/so_grupo", 0644},
      {"lib/dados.bin", 0644}, {"script.sh", 0755},
      {"leia.txt", 0644},      {"ntfs.exe", 0644},
      {"vazia", 0755},         {"restrita", 0755},
      {"bin", 0755},           {"lib", 0755},
  };
  for (const auto& [nome, modo] : esperado) EXPECT_EQ(modo_de(destino / nome), modo) << nome;
}

TEST_F(ExtracaoNoDisco, ExecutavelNumaSubpastaGanhaOModoPeloNomeExato) {
  UmaskRestrita umask;
  const auto r = extrair(
      montar_zip({arquivo_guardado("bin/App.exe", "MZ"), arquivo_guardado("bin/outro.exe", "x")}),
      "bin/App.exe");
  ASSERT_TRUE(r.ok()) << r.erro();
  // The hash returned is that of the exact-named executable's content, not of its sibling.
  EXPECT_EQ(*r, calcular_sha256("MZ"));
  EXPECT_EQ(modo_de(destino / "bin/App.exe"), 0755u);
  EXPECT_EQ(modo_de(destino / "bin/outro.exe"), 0644u);
}

TEST_F(ExtracaoNoDisco, RecusaNaPrimeiraPassagemNaoEscreveNada) {
  std::vector<EntradaCrua> v{arquivo_guardado("app.exe", "MZ")};
  for (int i = 0; i < 300; ++i)
    v.push_back(arquivo_comprimido("pasta" + std::to_string(i % 7) + "/f" + std::to_string(i),
                                   texto(5000)));
  // The bad entry comes last, after 300 valid compressed ones: a symlink mode, a path escaping
  // with "..", and a name equal to "pasta0/f0" apart from case. An empty destination shows every
  // check runs before anything is written.
  for (const EntradaCrua& ultima :
       {com_modo_unix(arquivo_guardado("fim", "x"), 0120777), arquivo_guardado("../fim", "x"),
        arquivo_guardado("PASTA0/F0", "x")}) {
    v.push_back(ultima);
    EXPECT_EQ(extrair(montar_zip(v)).erro().tipo, TipoErro::ZipRecusado);
    EXPECT_TRUE(fs::is_empty(destino));
    // The bad entry is removed so the next case starts from the valid list.
    v.pop_back();
  }
}

TEST_F(ExtracaoNoDisco, NomesViramTexto) {
  EntradaCrua cp437 = arquivo_guardado(
      "\x87"
      "a.txt",
      "cp437");  // 0x87 is "ç" in code page 437
  EntradaCrua utf8 = arquivo_guardado("a\xC3\xA7\xC3\xA3o.txt", "utf8");
  // Bit 11 of the general purpose flags marks the name as UTF-8.
  utf8.flags = 0x0800;
  // Info-ZIP's Unicode path field, made for this very raw name: it gives the name.
  EntradaCrua unicode = arquivo_guardado("x\xE9.txt", "unicode");
  const std::string nome_unicode = "x\xC3\xA9.txt";
  auto campo = [&](std::uint32_t crc) {
    // The Info-ZIP Unicode path field: header id 0x7075 little-endian, data size of one version
    // byte, four CRC bytes and the name (a single byte, so the name must stay short), then version
    // 1.
    std::string c{'\x75', '\x70', static_cast<char>(5 + nome_unicode.size()), '\0', '\x01'};
    // The CRC of the raw name is stored little-endian; it ties the field to that name.
    for (int k = 0; k < 4; ++k) c += static_cast<char>((crc >> (8 * k)) & 0xFF);
    return c + nome_unicode;
  };
  unicode.extra = campo(teste::crc32_de(unicode.nome));
  // The same field made for another name is ignored: the raw name is read as code page 437.
  EntradaCrua alheio = arquivo_guardado("y\xE9.txt", "alheio");
  // A CRC of 0 does not match this raw name, so the field is ignored.
  alheio.extra = campo(0);
  const auto r =
      extrair(montar_zip({arquivo_guardado("app.exe", "MZ"), cp437, utf8, unicode, alheio}));
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(ler("\xC3\xA7"
                "a.txt"),
            "cp437");
  EXPECT_EQ(ler("a\xC3\xA7\xC3\xA3o.txt"), "utf8");
  EXPECT_EQ(ler(nome_unicode), "unicode");
  EXPECT_EQ(ler("y\xCE\x98.txt"), "alheio");  // 0xE9 is "Θ" in code page 437
}

TEST_F(ExtracaoNoDisco, CrcErradoEFalhaDoSistemaNaoPacoteRecusado) {
  EntradaCrua e = arquivo_comprimido("app.exe", texto(100000));
  // Flipping the top CRC bit keeps the data readable but makes the check fail, which must surface
  // as the "sistema" code, not as a refused archive.
  e.crc ^= 0x80000000u;
  const auto r = extrair(montar_zip({e}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(codigo_do_erro(r.erro()), "sistema");
}

// One injected failure: the operation, the OS error code, the path fragment selecting where it
// strikes, the expected message and the user-facing code.
struct Injecao {
  OpExtracao op;
  std::uint32_t codigo;
  std::string trecho;
  std::string texto;
  std::string_view codigo_usuario;
};

TEST_F(ExtracaoNoDisco, FalhasInjetadasViramErroDoSistema) {
  std::vector<EntradaCrua> v{arquivo_guardado("app.exe", "MZ")};
  for (int i = 0; i < 20; ++i)
    v.push_back(arquivo_comprimido("p" + std::to_string(i % 5) + "/f" + std::to_string(1000 + i),
                                   texto(3000 + i)));
  v.push_back(arquivo_comprimido("z/ultimo", texto(200000)));
  const std::string zip = montar_zip(v);
  // Codes 32 and 5 map to "arquivo-em-uso", 112 to "sistema". The empty fragment targets the flush
  // of the whole folder.
  const std::vector<Injecao> casos{
      {OpExtracao::Escrever, 112, "ultimo", "No space left on device (os error 112)", "sistema"},
      {OpExtracao::CriarArquivo, 32, "f1010",
       "The process cannot access the file because it is being used by another process. (os error "
       "32)",
       "arquivo-em-uso"},
      {OpExtracao::CriarPasta, 5, "p3", "Access is denied. (os error 5)", "arquivo-em-uso"},
      // The flush at the end: of the whole folder, then the write-back result of the first
      // file, long written, and of the last one.
      {OpExtracao::Descarregar, 112, "", "No space left on device (os error 112)", "sistema"},
      {OpExtracao::Descarregar, 112, "f1000", "No space left on device (os error 112)", "sistema"},
      {OpExtracao::Descarregar, 112, "ultimo", "No space left on device (os error 112)", "sistema"},
  };
  for (const Injecao& c : casos) {
    SCOPED_TRACE(c.trecho);
    // Each case extracts into its own fresh folder, so partial output from an earlier case cannot
    // affect it.
    teste::PastaTemporaria outra;
    plataforma::injetar_falha_extracao(c.op, c.codigo, 1, c.trecho);
    const auto r = extrair_zip(zip, outra.caminho(), "app.exe", kLimites);
    // Cleared at once, so an injection the call did not consume cannot carry into the next case.
    plataforma::limpar_falhas_extracao();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, c.texto));
    EXPECT_EQ(codigo_do_erro(r.erro()), c.codigo_usuario);
  }
}

// An archive written by libzip itself, as a packager would: nested folders, stored and
// Deflate entries, sizes around the 16 KiB piece, random and compressible bytes.
TEST_F(ExtracaoNoDisco, ArquivoFeitoPeloLibzipSaiIgual) {
  std::map<std::string, std::string> arquivos{
      {"app.exe", aleatorio(300000, 1)},
      {"vazio.txt", ""},
      {"um.txt", "1"},
      {"a/pedaco_menos_um.bin", aleatorio(16383, 2)},
      {"a/pedaco.bin", aleatorio(16384, 3)},
      {"a/pedaco_mais_um.bin", aleatorio(16385, 4)},
      {"a/b/c/d/texto.txt", texto(500000)},
      {"a/b/leia.txt", texto(20000)},
  };
  const fs::path caminho = tmp / "feito.zip";
  int erro = 0;
  zip_t* z = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  ASSERT_NE(z, nullptr);
  // An empty folder checks that a directory-only entry is created.
  ASSERT_GE(zip_dir_add(z, "a/b/vazia", ZIP_FL_ENC_UTF_8), 0);
  bool guardar = false;
  for (const auto& [nome, conteudo] : arquivos) {
    // A final argument of 0 means libzip does not free the buffer, so the contents must outlive
    // `zip_close`; the map does.
    zip_source_t* s = zip_source_buffer(z, conteudo.data(), conteudo.size(), 0);
    const zip_int64_t i = zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i, 0);
    // Entries alternate between stored and Deflate in the map's sorted order.
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                             (guardar = !guardar) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  ASSERT_EQ(zip_close(z), 0);

  const std::size_t antes = descritores_abertos();
  const auto r = extrair(teste::ler(caminho));
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(*r, calcular_sha256(arquivos["app.exe"]));
  // `EXPECT_TRUE` with `==` reports a mismatch by name without printing the large contents.
  for (const auto& [nome, conteudo] : arquivos) EXPECT_TRUE(ler(nome) == conteudo) << nome;
  EXPECT_TRUE(fs::is_directory(destino / "a/b/vazia"));
  // An equal count after extraction shows no file descriptor was left open.
  EXPECT_EQ(descritores_abertos(), antes);
}

}  // namespace
}  // namespace lirno::apps
