// Reading local files: only regular files, never blocking, never past a cap.
#include "plataforma/arquivos.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

TEST(LerArquivo, SoArquivoComumESemSeguirLink) {
  teste::PastaTemporaria t;
  teste::gravar(t / "comum", "conteudo");
  ASSERT_EQ(::mkfifo((t / "fila").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", t / "zeros");
  fs::create_symlink(t / "comum", t / "link");
  fs::create_directory(t / "pasta");
  struct Caso {
    const char* nome;
    std::uint32_t codigo;
  };
  const Caso casos[] = {
      {"fila", codigo::kArquivoInacessivel},   // would wait for a writer
      {"zeros", codigo::kArquivoInacessivel},  // would never end
      {"link", codigo::kArquivoInacessivel},   // a link is not followed, even to a file
      {"pasta", codigo::kArquivoInacessivel}, {"ausente", codigo::kArquivoNaoEncontrado},
  };
  for (const Caso& c : casos) {
    auto r = ler_arquivo(t / c.nome, 1024);
    ASSERT_FALSE(r.ok()) << c.nome;
    EXPECT_EQ(r.erro().codigo_windows, c.codigo) << c.nome << ": " << r.erro().texto();
  }
  EXPECT_EQ(ler_arquivo(t / "fila").erro().texto(),
            "The file cannot be accessed by the system. (os error 1920)");
  EXPECT_EQ(*ler_arquivo(t / "comum", 1024), "conteudo");
  // /dev/zero named directly is a device, not a file.
  EXPECT_EQ(ler_arquivo("/dev/zero").erro().codigo_windows, codigo::kArquivoInacessivel);
}

TEST(LerArquivo, TetoDeTamanho) {
  teste::PastaTemporaria t;
  const std::string grande(200000, 'x');  // more than one read's worth
  teste::gravar(t / "a", grande);
  EXPECT_EQ(*ler_arquivo(t / "a", grande.size()), grande);
  auto r = ler_arquivo(t / "a", grande.size() - 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kArquivoGrandeDemais);
  EXPECT_EQ(r.erro().texto(), "File too large (os error 223)");
  teste::gravar(t / "vazio", "");
  EXPECT_EQ(*ler_arquivo(t / "vazio", 0), "");
}

}  // namespace
}  // namespace lirno::plataforma
