// Tests: removing trees through descriptors, never through a link or onto another file
// system.
#include "plataforma/remocao_arvore.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a fresh temporary folder with a tree under raiz/app and a file in fora,
// outside the tree, that only links inside the tree can reach, so following a link while removing
// would show up as damage to fora.
class Remocao : public ::testing::Test {
 protected:
  // The link-pasta and link-arquivo links point into fora; a walk that followed either one would
  // delete or empty guardado.txt.
  Remocao() {
    teste::gravar(t / "fora" / "guardado.txt", "não apagar");
    teste::gravar(t / "raiz" / "app" / "a.txt", "a");
    teste::gravar(t / "raiz" / "app" / "sub" / "b.txt", "b");
    teste::gravar(t / "raiz" / "app" / "sub" / "mais" / "c.txt", "c");
    fs::create_directory(t / "raiz" / "app" / "vazia");
    fs::create_directory_symlink(t / "fora", t / "raiz" / "app" / "sub" / "link-pasta");
    fs::create_symlink(t / "fora" / "guardado.txt", t / "raiz" / "app" / "link-arquivo");
  }
  // Injected failures are cleared so one test's leftover failure cannot reach the next; mounts are
  // detached newest first, and MNT_DETACH detaches even a mount still in use.
  ~Remocao() override {
    limpar_falhas_remocao_arvore();
    for (auto it = montagens.rbegin(); it != montagens.rend(); ++it)
      ::umount2(it->c_str(), MNT_DETACH);
  }

  // A mount made by the test, undone when it ends; false when this machine allows none.
  bool montar(const fs::path& alvo, const char* tipo, const char* origem, unsigned long flags) {
    fs::create_directories(alvo);
    // A failed mount is not recorded, so the destructor never unmounts a path this fixture did not
    // mount; the caller uses false to skip.
    if (::mount(origem, alvo.c_str(), tipo, flags, nullptr) != 0) return false;
    montagens.push_back(alvo);
    return true;
  }

  void fora_intacto() const { EXPECT_EQ(teste::ler(t / "fora" / "guardado.txt"), "não apagar"); }

  teste::PastaTemporaria t;
  std::vector<fs::path> montagens;
};

TEST_F(Remocao, ArvoreInteiraSemSeguirLinks) {
  // Removing app must take the links themselves but leave raiz, fora and its file.
  ASSERT_TRUE(remover_arvore(t / "raiz", "app").ok());
  // symlink_status is used so that a leftover link, even a dangling one, still counts as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "raiz" / "app")));
  EXPECT_TRUE(fs::is_directory(t / "raiz"));
  fora_intacto();
  EXPECT_TRUE(fs::exists(t / "fora"));
}

TEST_F(Remocao, ArquivoELinkSaoUmaEntradaSo) {
  // Naming a link removes just that entry; fora_intacto confirms its target survives.
  ASSERT_TRUE(remover_arvore(t / "raiz", "app/sub/link-pasta").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "raiz" / "app" / "sub" / "link-pasta")));
  ASSERT_TRUE(remover_arvore(t / "raiz", "app/a.txt").ok());
  EXPECT_FALSE(fs::exists(t / "raiz" / "app" / "a.txt"));
  EXPECT_TRUE(fs::exists(t / "raiz" / "app" / "sub" / "b.txt"));
  fora_intacto();
}

TEST_F(Remocao, LinkNoCaminhoEAusenteSaoRecusados) {
  // Through the link the path names a real file outside: it must not be reached.
  auto r = remover_arvore(t / "raiz", "app/sub/link-pasta/guardado.txt");
  ASSERT_FALSE(r.ok());
  // A link met partway along the path is refused with its own code, distinct from a missing entry.
  EXPECT_EQ(r.erro().codigo_windows, codigo::kArquivoInacessivel);
  fora_intacto();

  auto ausente = remover_arvore(t / "raiz", "app/nada");
  ASSERT_FALSE(ausente.ok());
  EXPECT_EQ(ausente.erro().codigo_windows, codigo::kArquivoNaoEncontrado);

  // An empty path, a parent step, a path that leaves and re-enters, and an absolute path are all
  // refused as invalid; the check after the loop shows nothing was removed.
  for (const char* relativo : {"", "..", "app/../fora", "/"}) {
    auto r2 = remover_arvore(t / "raiz", relativo);
    ASSERT_FALSE(r2.ok()) << relativo;
    EXPECT_EQ(r2.erro().codigo_windows, codigo::kParametroInvalido) << relativo;
  }
  EXPECT_TRUE(fs::exists(t / "raiz" / "app" / "a.txt"));
}

TEST_F(Remocao, ArvoreFundaComPoucosDescritores) {
  fs::path p = t / "raiz" / "fundo";
  for (int i = 0; i < 150; ++i) p /= "n";
  fs::create_directories(p);
  teste::gravar(p / "folha.txt", "x");
  // A handful of descriptors beyond those already open: a walk that kept one per level
  // would run out long before the bottom.
  std::size_t abertos = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++abertos;
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  rlimit apertado = antes;
  // With only six descriptors to spare and 150 nested levels, the walk cannot hold one descriptor
  // per level.
  apertado.rlim_cur = abertos + 6;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &apertado), 0);
  auto r = remover_arvore(t / "raiz", "fundo");
  ::setrlimit(RLIMIT_NOFILE, &antes);
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  EXPECT_FALSE(fs::exists(t / "raiz" / "fundo"));
}

TEST_F(Remocao, FalhaInjetadaParaARemocaoEDeixaORestante) {
  // One injected kEmUso failure for b.txt: the first call fails and leaves b.txt, and the count of
  // 1 lets the second call finish.
  injetar_falha_remocao_arvore(OpRemocaoArvore::Remover, codigo::kEmUso, 1, "b.txt");
  auto r = remover_arvore(t / "raiz", "app");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kEmUso);
  EXPECT_TRUE(fs::exists(t / "raiz" / "app" / "sub" / "b.txt"));
  ASSERT_TRUE(remover_arvore(t / "raiz", "app").ok());
  EXPECT_FALSE(fs::exists(t / "raiz" / "app"));
}

TEST_F(Remocao, NaoEntraEmOutroSistemaDeArquivos) {
  // A tmpfs mounted inside the tree must stop the removal, and its file must survive.
  if (!montar(t / "raiz" / "app" / "sub" / "tmpfs", "tmpfs", "none", 0))
    GTEST_SKIP() << "this machine allows no mounts";
  teste::gravar(t / "raiz" / "app" / "sub" / "tmpfs" / "dela.txt", "de outro sistema");
  auto r = remover_arvore(t / "raiz", "app");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kOutroDispositivo);
  EXPECT_EQ(teste::ler(t / "raiz" / "app" / "sub" / "tmpfs" / "dela.txt"), "de outro sistema");

  // A bind mount of the same file system has the same device: still a mount, still refused.
  fs::create_directories(t / "fora" / "pasta");
  teste::gravar(t / "fora" / "pasta" / "x.txt", "x");
  // A bind mount of fora/pasta sits on the same file system, yet it is still expected to be
  // refused as another device.
  ASSERT_TRUE(
      montar(t / "raiz" / "outro" / "ligada", nullptr, (t / "fora" / "pasta").c_str(), MS_BIND));
  auto b = remover_arvore(t / "raiz", "outro");
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.erro().codigo_windows, codigo::kOutroDispositivo);
  EXPECT_EQ(teste::ler(t / "fora" / "pasta" / "x.txt"), "x");
  // Naming the mount point itself is refused the same way.
  auto direto = remover_arvore(t / "raiz", "outro/ligada");
  ASSERT_FALSE(direto.ok());
  EXPECT_EQ(direto.erro().codigo_windows, codigo::kOutroDispositivo);
}

TEST_F(Remocao, PastaVaziaSoQuandoVazia) {
  ASSERT_TRUE(remover_pasta_vazia_da_arvore(t / "raiz" / "app" / "vazia").ok());
  EXPECT_FALSE(fs::exists(t / "raiz" / "app" / "vazia"));
  // sub still holds files and links, so only the empty folder call above succeeds.
  auto r = remover_pasta_vazia_da_arvore(t / "raiz" / "app" / "sub");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kPastaNaoVazia);
}

}  // namespace
}  // namespace lirno::plataforma
