// Tests: removing a folder tree through folder descriptors, never following a link, and
// removing a folder only when it is empty.
#include "plataforma/remocao_de_pasta.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

class RemocaoDePasta : public ::testing::Test {
 protected:
  RemocaoDePasta() {
    teste::gravar(fora / "documento.txt", "do usuario");
    teste::gravar(arvore / "a.exe", "a");
    teste::gravar(arvore / "sub" / "b.dll", "b");
    teste::gravar(arvore / "sub" / "mais" / "fundo" / "c.txt", "c");
    fs::create_directories(arvore / "vazia");
    fs::create_directory_symlink(fora, arvore / "atalho-pasta");
    fs::create_symlink(fora / "documento.txt", arvore / "sub" / "atalho-arquivo");
    fs::create_symlink(t / "nao-existe", arvore / "sub" / "quebrado");
    if (::mkfifo((arvore / "sub" / "fila").c_str(), 0600) != 0) throw std::runtime_error("fifo");
  }
  ~RemocaoDePasta() override { limpar_falhas_remocao(); }

  teste::PastaTemporaria t;
  fs::path fora = t / "fora";
  fs::path arvore = t / "Lirno Launcher";
};

TEST_F(RemocaoDePasta, TiraTudoSemSeguirLinks) {
  ASSERT_TRUE(remover_arvore(arvore).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(arvore)));
  EXPECT_EQ(teste::ler(fora / "documento.txt"), "do usuario");
  EXPECT_TRUE(fs::is_directory(fora));
  EXPECT_TRUE(fs::exists(t.caminho()));
}

TEST_F(RemocaoDePasta, LinkNoLugarDaPastaSaiSozinho) {
  const fs::path link = t / "link-para-fora";
  fs::create_directory_symlink(fora, link);
  ASSERT_TRUE(remover_arvore(link).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(teste::ler(fora / "documento.txt"), "do usuario");
  // With a trailing separator the name is still the link's, not its target's content.
  fs::create_directory_symlink(fora, link);
  ASSERT_TRUE(remover_arvore(link / "").ok());
  EXPECT_TRUE(fs::exists(fora / "documento.txt"));
}

TEST_F(RemocaoDePasta, ArquivoSozinhoEAusente) {
  ASSERT_TRUE(remover_arvore(arvore / "a.exe").ok());
  EXPECT_FALSE(fs::exists(arvore / "a.exe"));
  auto ausente = remover_arvore(t / "nada");
  ASSERT_FALSE(ausente.ok());
  EXPECT_EQ(ausente.erro().codigo_windows, 2u);
  EXPECT_FALSE(remover_arvore(t / "nada" / "..").ok()) << "no name to remove";
}

TEST_F(RemocaoDePasta, FalhaNumaEntradaNaoParaAsOutras) {
  injetar_falha_remocao(OpRemocao::Entrada, 32, 1, "b.dll");
  auto r = remover_arvore(arvore);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, 32u) << "the first failure, not the folders' 145 after it";
  EXPECT_TRUE(fs::exists(arvore / "sub" / "b.dll"));
  EXPECT_FALSE(fs::exists(arvore / "a.exe"));
  EXPECT_FALSE(fs::exists(arvore / "sub" / "mais"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(arvore / "sub" / "atalho-arquivo")));
  // Once the entry frees up, a second try finishes.
  ASSERT_TRUE(remover_arvore(arvore).ok());
  EXPECT_FALSE(fs::exists(arvore));
}

TEST_F(RemocaoDePasta, PastaVazia) {
  auto cheia = remover_pasta_vazia(arvore / "sub");
  ASSERT_FALSE(cheia.ok());
  EXPECT_EQ(cheia.erro().codigo_windows, 145u);
  EXPECT_TRUE(fs::exists(arvore / "sub" / "b.dll"));
  EXPECT_FALSE(remover_pasta_vazia(arvore / "atalho-pasta").ok()) << "a link is not a folder";
  EXPECT_TRUE(fs::is_symlink(arvore / "atalho-pasta"));
  ASSERT_TRUE(remover_pasta_vazia(arvore / "vazia").ok());
  EXPECT_FALSE(fs::exists(arvore / "vazia"));
  injetar_falha_remocao(OpRemocao::PastaVazia, 5, 1, "sub");
  EXPECT_EQ(remover_pasta_vazia(arvore / "sub").erro().codigo_windows, 5u);
}

}  // namespace
}  // namespace lirno::plataforma
