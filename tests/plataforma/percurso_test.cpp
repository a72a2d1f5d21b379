// Tests: metadata, folder listings and small-file reads that never follow links or block.
#include "plataforma/percurso.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

// Builds one entry of each kind under pasta: a file, a folder, links to a file and to a folder,
// and a FIFO. The link targets live outside, in fora.
class Percurso : public ::testing::Test {
 protected:
  Percurso() {
    teste::gravar(t / "pasta" / "arquivo", "12345");
    fs::create_directory(t / "pasta" / "sub");
    // A size other than arquivo's 5 bytes, so following the link would show up as a different
    // size.
    teste::gravar(t / "fora" / "grande", std::string(100, 'x'));
    fs::create_symlink(t / "fora" / "grande", t / "pasta" / "link");
    fs::create_directory_symlink(t / "fora", t / "pasta" / "link-pasta");
    ::mkfifo((t / "pasta" / "fifo").c_str(), 0644);
  }
  teste::PastaTemporaria t;
};

// Each name is judged by the entry itself and not by its target: a link to a folder still reports
// Link.
TEST_F(Percurso, MetadadosDizemOQueONomeEEmSi) {
  struct Caso {
    const char* nome;
    TipoEntrada tipo;
    std::uint64_t tamanho;
  };
  const Caso casos[] = {
      {"arquivo", TipoEntrada::Arquivo, 5}, {"sub", TipoEntrada::Pasta, 0},
      {"link", TipoEntrada::Link, 0},       {"link-pasta", TipoEntrada::Link, 0},
      {"fifo", TipoEntrada::Outro, 0},
  };
  for (const Caso& c : casos) {
    auto m = metadados_sem_seguir(t / "pasta" / c.nome);
    ASSERT_TRUE(m.ok()) << c.nome;
    EXPECT_EQ(m->tipo, c.tipo) << c.nome;
    // Only the regular file's size is compared; the sizes listed for the other kinds are never
    // checked.
    if (c.tipo == TipoEntrada::Arquivo) {
      EXPECT_EQ(m->tamanho, c.tamanho) << c.nome;
    }
  }
  auto ausente = metadados_sem_seguir(t / "pasta" / "nada");
  ASSERT_FALSE(ausente.ok());
  // A missing name fails with Windows code 2 rather than returning empty metadata.
  EXPECT_EQ(ausente.erro().codigo_windows, 2u);
}

TEST_F(Percurso, ListarPastaNaoSegueLinks) {
  auto entradas = listar_entradas(t / "pasta");
  ASSERT_TRUE(entradas.ok());
  std::map<std::string, TipoEntrada> vistos;
  for (const EntradaDePasta& e : *entradas) {
    // Every listed entry carries its metadata, including the links and the FIFO.
    ASSERT_TRUE(e.metadados) << e.nome;
    vistos[e.nome] = e.metadados->tipo;
  }
  EXPECT_EQ(vistos, (std::map<std::string, TipoEntrada>{{"arquivo", TipoEntrada::Arquivo},
                                                        {"fifo", TipoEntrada::Outro},
                                                        {"link", TipoEntrada::Link},
                                                        {"link-pasta", TipoEntrada::Link},
                                                        {"sub", TipoEntrada::Pasta}}));
  // link-pasta points at a real folder, yet listing through it fails, because the folder entry
  // itself is a link.
  EXPECT_FALSE(listar_entradas(t / "pasta" / "link-pasta").ok()) << "a linked folder is not listed";
  EXPECT_FALSE(listar_entradas(t / "pasta" / "arquivo").ok());
  EXPECT_FALSE(listar_entradas(t / "nada").ok());
}

TEST_F(Percurso, LerArquivoRegularSoLeArquivosRegularesDentroDoLimite) {
  auto lido = ler_arquivo_regular(t / "pasta" / "arquivo", 5);
  ASSERT_TRUE(lido.ok());
  EXPECT_EQ(*lido, "12345");
  // The limit is inclusive: the 5-byte file is read with a limit of 5 and refused with a limit of
  // 4.
  EXPECT_FALSE(ler_arquivo_regular(t / "pasta" / "arquivo", 4).ok()) << "one byte past the limit";
  // None of these may be read, and the FIFO must not block the call.
  for (const char* nome : {"link", "link-pasta", "sub", "fifo", "nada"})
    EXPECT_FALSE(ler_arquivo_regular(t / "pasta" / nome, 1000).ok()) << nome;
  // /dev/zero never reaches end of file; it is refused as not regular instead of being read up to
  // the limit.
  EXPECT_FALSE(ler_arquivo_regular("/dev/zero", 1000).ok()) << "a device is never read";
}

}  // namespace
}  // namespace lirno::plataforma
