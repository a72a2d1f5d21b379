// Tests: removing folder trees through descriptors, never through a link or onto another
// file system, stopping at a failure or going on past it; and removing an empty folder.
#include "plataforma/remocao_de_pasta.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

const char* nome_do_modo(AoFalhar m) { return m == AoFalhar::Parar ? "parar" : "seguir"; }

class Remocao : public ::testing::Test {
 protected:
  Remocao() {
    teste::gravar(t / "fora" / "guardado.txt", "não apagar");
    criar_arvore();
  }
  ~Remocao() override {
    limpar_falhas_remocao();
    for (auto it = montagens.rbegin(); it != montagens.rend(); ++it)
      ::umount2(it->c_str(), MNT_DETACH);
  }

  // Files, folders, links to a folder and to a file outside, a broken link and a fifo.
  void criar_arvore() const {
    teste::gravar(app / "a.txt", "a");
    teste::gravar(app / "sub" / "b.txt", "b");
    teste::gravar(app / "sub" / "mais" / "c.txt", "c");
    fs::create_directory(app / "vazia");
    fs::create_directory_symlink(t / "fora", app / "sub" / "link-pasta");
    fs::create_symlink(t / "fora" / "guardado.txt", app / "link-arquivo");
    fs::create_symlink(t / "nao-existe", app / "sub" / "quebrado");
    if (::mkfifo((app / "sub" / "fila").c_str(), 0600) != 0) throw std::runtime_error("fifo");
  }

  // A mount made by the test, undone when it ends; false when this machine allows none.
  bool montar(const fs::path& alvo, const char* tipo, const char* origem, unsigned long flags) {
    fs::create_directories(alvo);
    if (::mount(origem, alvo.c_str(), tipo, flags, nullptr) != 0) return false;
    montagens.push_back(alvo);
    return true;
  }

  void fora_intacto() const {
    EXPECT_TRUE(fs::is_directory(t / "fora"));
    EXPECT_EQ(teste::ler(t / "fora" / "guardado.txt"), "não apagar");
  }

  teste::PastaTemporaria t;
  fs::path app = t / "raiz" / "app";
  std::vector<fs::path> montagens;
};

TEST_F(Remocao, ArvoreInteiraSemSeguirLinks) {
  struct Caso {
    const char* nome;
    std::function<ResultadoSo<void>(const fs::path& raiz)> remover;
  };
  const Caso casos[] = {
      {"below a root, stopping at a failure",
       [](const fs::path& raiz) { return remover_arvore(raiz, "app"); }},
      {"the path itself, going on past failures",
       [](const fs::path& raiz) { return remover_arvore(raiz / "app", AoFalhar::Seguir); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (!fs::exists(app)) criar_arvore();
    auto r = c.remover(t / "raiz");
    ASSERT_TRUE(r.ok()) << r.erro().texto();
    EXPECT_FALSE(fs::exists(fs::symlink_status(app)));
    EXPECT_TRUE(fs::is_directory(t / "raiz"));
    fora_intacto();
  }
}

TEST_F(Remocao, ArquivoELinkSaoUmaEntradaSo) {
  ASSERT_TRUE(remover_arvore(t / "raiz", "app/sub/link-pasta").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(app / "sub" / "link-pasta")));
  ASSERT_TRUE(remover_arvore(t / "raiz", "app/a.txt").ok());
  EXPECT_FALSE(fs::exists(app / "a.txt"));
  ASSERT_TRUE(remover_arvore(app / "sub" / "b.txt").ok());
  EXPECT_FALSE(fs::exists(app / "sub" / "b.txt"));
  EXPECT_TRUE(fs::exists(app / "sub" / "mais" / "c.txt"));

  // A link where the folder was expected goes alone, also named with a trailing separator.
  const fs::path link = t / "link-para-fora";
  for (const fs::path& nome : {link, link / ""}) {
    SCOPED_TRACE(nome);
    fs::create_directory_symlink(t / "fora", link);
    ASSERT_TRUE(remover_arvore(nome).ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    fora_intacto();
  }
}

TEST_F(Remocao, Recusas) {
  struct Caso {
    const char* nome;
    std::function<ResultadoSo<void>()> remover;
    std::uint32_t codigo;
  };
  const fs::path raiz = t / "raiz";
  const Caso casos[] = {
      // Through the link the path names a real file outside: it must not be reached.
      {"link on the way", [&] { return remover_arvore(raiz, "app/sub/link-pasta/guardado.txt"); },
       codigo::kArquivoInacessivel},
      {"missing below a root", [&] { return remover_arvore(raiz, "app/nada"); },
       codigo::kArquivoNaoEncontrado},
      {"missing path", [&] { return remover_arvore(t / "nada"); },
       codigo::kArquivoNaoEncontrado},
      {"empty", [&] { return remover_arvore(raiz, ""); }, codigo::kParametroInvalido},
      {"parent", [&] { return remover_arvore(raiz, ".."); }, codigo::kParametroInvalido},
      {"out and back", [&] { return remover_arvore(raiz, "app/../fora"); },
       codigo::kParametroInvalido},
      {"absolute", [&] { return remover_arvore(raiz, "/"); }, codigo::kParametroInvalido},
      {"path ending in ..", [&] { return remover_arvore(app / "sub" / ".."); },
       codigo::kParametroInvalido},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = c.remover();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().codigo_windows, c.codigo);
  }
  EXPECT_TRUE(fs::exists(app / "a.txt"));
  EXPECT_TRUE(fs::exists(app / "sub" / "b.txt"));
  fora_intacto();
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
  apertado.rlim_cur = abertos + 6;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &apertado), 0);
  auto r = remover_arvore(t / "raiz", "fundo");
  ::setrlimit(RLIMIT_NOFILE, &antes);
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  EXPECT_FALSE(fs::exists(t / "raiz" / "fundo"));
}

// Three entries that fail twice between them, beside a folder the walk goes into and back
// out of (and so lists its parent again): stopping leaves all three, going on removes the
// third and tries each failed one only once.
TEST_F(Remocao, PararOuSeguirNaFalha) {
  struct Caso {
    AoFalhar modo;
    std::size_t ficam_apos_a_primeira;
    int tentativas_ate_acabar;
  };
  const Caso casos[] = {{AoFalhar::Parar, 3, 3}, {AoFalhar::Seguir, 2, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(nome_do_modo(c.modo));
    const fs::path alvo = t / "raiz" / nome_do_modo(c.modo);
    for (const char* n : {"falha-1", "falha-2", "falha-3"}) teste::gravar(alvo / n, n);
    teste::gravar(alvo / "pasta" / "dentro.txt", "d");
    injetar_falha_remocao(OpRemocao::Entrada, codigo::kEmUso, 2, "falha-");
    int tentativas = 0;
    ResultadoSo<void> r;
    do {
      r = remover_arvore(alvo, c.modo);
      ++tentativas;
      if (tentativas == 1) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.erro().codigo_windows, codigo::kEmUso);
        std::size_t ficam = 0;
        for (const char* n : {"falha-1", "falha-2", "falha-3"})
          ficam += fs::exists(alvo / n) ? 1 : 0;
        EXPECT_EQ(ficam, c.ficam_apos_a_primeira);
      }
    } while (!r.ok() && tentativas < 5);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(tentativas, c.tentativas_ate_acabar);
    EXPECT_FALSE(fs::exists(alvo));
    limpar_falhas_remocao();
  }
}

TEST_F(Remocao, SeguindoTiraTudoMenosOQueFalhou) {
  injetar_falha_remocao(OpRemocao::Entrada, codigo::kEmUso, 1, "b.txt");
  auto r = remover_arvore(app, AoFalhar::Seguir);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, codigo::kEmUso)
      << "the first failure, not the folders' 145 after it";
  EXPECT_TRUE(fs::exists(app / "sub" / "b.txt"));
  for (const char* foi : {"a.txt", "link-arquivo", "vazia", "sub/mais", "sub/link-pasta",
                          "sub/quebrado", "sub/fila"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(app / foi))) << foi;
  fora_intacto();
  // Once the entry frees up, a second try finishes.
  ASSERT_TRUE(remover_arvore(app, AoFalhar::Seguir).ok());
  EXPECT_FALSE(fs::exists(app));
}

TEST_F(Remocao, NaoEntraEmOutroSistemaDeArquivos) {
  for (AoFalhar modo : {AoFalhar::Parar, AoFalhar::Seguir}) {
    SCOPED_TRACE(nome_do_modo(modo));
    const fs::path alvo = t / "raiz" / nome_do_modo(modo);
    teste::gravar(alvo / "sub" / "antes.txt", "a");
    if (!montar(alvo / "sub" / "tmpfs", "tmpfs", "none", 0))
      GTEST_SKIP() << "this machine allows no mounts";
    teste::gravar(alvo / "sub" / "tmpfs" / "dela.txt", "de outro sistema");
    auto r = remover_arvore(alvo, modo);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().codigo_windows, codigo::kOutroDispositivo);
    EXPECT_EQ(teste::ler(alvo / "sub" / "tmpfs" / "dela.txt"), "de outro sistema");
    if (modo == AoFalhar::Seguir) {
      EXPECT_FALSE(fs::exists(alvo / "sub" / "antes.txt")) << "the rest goes";
    }
  }

  // A bind mount of the same file system has the same device: still a mount, still refused.
  fs::create_directories(t / "fora" / "pasta");
  teste::gravar(t / "fora" / "pasta" / "x.txt", "x");
  ASSERT_TRUE(
      montar(t / "raiz" / "outro" / "ligada", nullptr, (t / "fora" / "pasta").c_str(), MS_BIND));
  auto b = remover_arvore(t / "raiz", "outro", AoFalhar::Seguir);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.erro().codigo_windows, codigo::kOutroDispositivo);
  EXPECT_EQ(teste::ler(t / "fora" / "pasta" / "x.txt"), "x");
  auto direto = remover_arvore(t / "raiz" / "outro" / "ligada");
  ASSERT_FALSE(direto.ok());
  EXPECT_EQ(direto.erro().codigo_windows, codigo::kOutroDispositivo);
}

TEST_F(Remocao, PastaVaziaSoQuandoVazia) {
  auto cheia = remover_pasta_vazia(app / "sub");
  ASSERT_FALSE(cheia.ok());
  EXPECT_EQ(cheia.erro().codigo_windows, codigo::kPastaNaoVazia);
  EXPECT_TRUE(fs::exists(app / "sub" / "b.txt"));
  EXPECT_FALSE(remover_pasta_vazia(app / "sub" / "link-pasta").ok()) << "a link is not a folder";
  EXPECT_TRUE(fs::is_symlink(app / "sub" / "link-pasta"));
  fora_intacto();
  ASSERT_TRUE(remover_pasta_vazia(app / "vazia").ok());
  EXPECT_FALSE(fs::exists(app / "vazia"));
  injetar_falha_remocao(OpRemocao::PastaVazia, codigo::kAcessoNegado, 1, "sub");
  EXPECT_EQ(remover_pasta_vazia(app / "sub").erro().codigo_windows, codigo::kAcessoNegado);
}

}  // namespace
}  // namespace lirno::plataforma
