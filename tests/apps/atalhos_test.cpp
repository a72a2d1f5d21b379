// Tests: an app's Start-menu shortcut, read back by liblnk's lnkinfo.
#include "nucleo/apps/atalhos.hpp"

#include <gtest/gtest.h>

#include "plataforma/arquivos.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/shell.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;

class Atalhos : public ::testing::Test {
 protected:
  // The association-notification counter is reset at the start of each test, so the counts checked
  // below cover only that test's own writes.
  Atalhos() { plataforma::zerar_notificacoes_de_associacoes(); }
  // Injected file faults are cleared here so that a fault a test sets up but never triggers cannot
  // reach the next test.
  ~Atalhos() override { plataforma::limpar_falhas(); }

  // Counts only the entries directly inside the shortcut folder. A folder that does not exist yet
  // gives 0 instead of letting directory_iterator throw.
  std::size_t arquivos_na_pasta() const {
    if (!fs::exists(pasta)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(pasta), fs::directory_iterator()));
  }

  teste::PastaTemporaria t;
  // None of this path exists at first, so a successful write shows that the shortcut writer
  // creates the folder and all its missing parents.
  fs::path pasta = t / "roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Lirno";
  // The executable is never created. The tests only compare the paths stored in the link against
  // it.
  fs::path executavel = t / "Apps" / "meu-editor" / "versoes" / "1.0.0" / "bin" / "editor.exe";
};

// The link targets the launcher with `--abrir <id>`. Its working directory is the app executable's
// folder, its icon is that executable at index 0, and one write sends exactly one notification.
TEST_F(Atalhos, LnkinfoLeAlvoArgumentosPastaEIcone) {
  ASSERT_TRUE(criar_atalho_do_app(pasta, "meu-editor", "Meu Editor", executavel).ok());
  const fs::path link = pasta / "Meu Editor.lnk";
  ASSERT_TRUE(fs::is_regular_file(link));
  EXPECT_EQ(plataforma::notificacoes_de_associacoes(), 1u);

  auto campos = teste::ler_com_lnkinfo(link);
  ASSERT_TRUE(campos) << "lnkinfo (liblnk-utils, installed by scripts/setup) must read the link";
  EXPECT_EQ((*campos)["Local path"], plataforma::caminho_do_executavel().string())
      << "the target is the launcher, not the app";
  EXPECT_EQ((*campos)["Command line arguments"], "--abrir meu-editor");
  EXPECT_EQ((*campos)["Working directory"], executavel.parent_path().string());
  EXPECT_EQ((*campos)["Icon location"], executavel.string());
  EXPECT_EQ((*campos)["Icon index"], "0");
}

// The file name comes from the display name alone, so a second app with the same display name
// overwrites the first link. The folder keeps one file, and each write still notifies.
TEST_F(Atalhos, SegundaEscritaSubstituiAPrimeira) {
  ASSERT_TRUE(criar_atalho_do_app(pasta, "meu-editor", "Meu Editor", executavel).ok());
  ASSERT_TRUE(criar_atalho_do_app(pasta, "outro-editor", "Meu Editor", executavel).ok());
  EXPECT_EQ(arquivos_na_pasta(), 1u);
  auto campos = teste::ler_com_lnkinfo(pasta / "Meu Editor.lnk");
  ASSERT_TRUE(campos);
  EXPECT_EQ((*campos)["Command line arguments"], "--abrir outro-editor");
  EXPECT_EQ(plataforma::notificacoes_de_associacoes(), 2u) << "one notification per write";
}

TEST_F(Atalhos, NomesInsegurosRecusadosPeloEscritorEPelaRemocao) {
  const Erro recusa(TipoErro::Sistema, "nome de atalho inseguro");
  // The NUL name must be built with an explicit length of 3, because a plain literal would stop at
  // the NUL and give "a".
  const std::string nomes[] = {"a/b", "a\\b", "a:b", "../x", "C:", std::string("a\0b", 3)};
  for (const std::string& nome : nomes) {
    SCOPED_TRACE(nome);
    auto r = criar_atalho_do_app(pasta, "meu-editor", nome, executavel);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), recusa);
    // The folder is created before the name is checked, so a refused name still leaves an empty
    // folder behind.
    EXPECT_TRUE(fs::is_directory(pasta)) << "the folder was made before the name check";
    EXPECT_EQ(arquivos_na_pasta(), 0u);
    auto remocao = remover_atalho_do_app(pasta, nome);
    ASSERT_FALSE(remocao.ok());
    EXPECT_EQ(remocao.erro(), recusa);
  }
  // A refused write sends no notification.
  EXPECT_EQ(plataforma::notificacoes_de_associacoes(), 0u);
}

// The path is just the name plus ".lnk": an empty name gives ".lnk", and a folder with a trailing
// separator gives the same path as one without.
TEST_F(Atalhos, CaminhoDoAtalho) {
  EXPECT_EQ(*caminho_do_atalho(pasta, "Meu Editor"), pasta / "Meu Editor.lnk");
  EXPECT_EQ(*caminho_do_atalho(pasta, ""), pasta / ".lnk") << "an empty name gives \".lnk\"";
  // Characters Windows refuses in file names but the check does not: the write decides.
  EXPECT_EQ(*caminho_do_atalho(pasta, "a?b*"), pasta / "a?b*.lnk");
  EXPECT_EQ(*caminho_do_atalho(pasta / "", "x"), pasta / "x.lnk");
}

// Removal finds the link by display name only. A missing link or a missing folder counts as
// success, and since only the two creations notify, the count stays at 2.
TEST_F(Atalhos, RemocaoPorNome) {
  ASSERT_TRUE(criar_atalho_do_app(pasta, "meu-editor", "Meu Editor", executavel).ok());
  ASSERT_TRUE(criar_atalho_do_app(pasta, "meu-editor", "Editor Antigo", executavel).ok());
  EXPECT_TRUE(remover_atalho_do_app(pasta, "Meu Editor").ok());
  EXPECT_FALSE(fs::exists(pasta / "Meu Editor.lnk"));
  EXPECT_TRUE(fs::exists(pasta / "Editor Antigo.lnk")) << "found by name only";
  EXPECT_TRUE(remover_atalho_do_app(pasta, "Meu Editor").ok()) << "a missing link is fine";
  EXPECT_TRUE(remover_atalho_do_app(t / "nada", "Meu Editor").ok());
  EXPECT_EQ(plataforma::notificacoes_de_associacoes(), 2u) << "removal sends none";
}

// Each fault is matched by file or folder name and carries a system error code. A write failure
// gives text starting with "io:" that maps to the code "arquivo-em-uso", while a folder-creation
// failure keeps "(os error 112)" without that prefix.
TEST_F(Atalhos, FalhasDoSistemaComTextoDoSistema) {
  plataforma::injetar_falha(plataforma::OpArquivo::Escrever, 32, 1, "Meu Editor.lnk");
  auto escrita = criar_atalho_do_app(pasta, "meu-editor", "Meu Editor", executavel);
  ASSERT_FALSE(escrita.ok());
  EXPECT_EQ(escrita.erro().tipo, TipoErro::Sistema);
  EXPECT_TRUE(escrita.erro().texto.starts_with("io:")) << escrita.erro().texto;
  EXPECT_EQ(codigo_do_erro(escrita.erro()), "arquivo-em-uso") << "the system text is kept";

  plataforma::injetar_falha(plataforma::OpArquivo::CriarPasta, 112, 1, "Lirno");
  auto pasta_falha = criar_atalho_do_app(t / "outra" / "Lirno", "meu-editor", "X", executavel);
  ASSERT_FALSE(pasta_falha.ok());
  EXPECT_NE(pasta_falha.erro().texto.find("(os error 112)"), std::string::npos);
  EXPECT_FALSE(pasta_falha.erro().texto.starts_with("io:"));
  EXPECT_EQ(plataforma::notificacoes_de_associacoes(), 0u);
}

}  // namespace
}  // namespace lirno::apps
