// Tests: removing folders inside an app's folder, cleaning old versions, and removing the
// staging folders of ended processes.
#include "nucleo/apps/pasta_do_app.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nucleo/apps/pacote.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/processo_atual.hpp"
#include "plataforma/remocao_de_pasta.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using teste_instalacao::ProgramaRodando;

// Fixture with one app, "editor", holding version 1.0.0 with a nested file, and a file under
// "fora", outside every app folder, that no removal may touch.
class PastaDoApp : public ::testing::Test {
 protected:
  PastaDoApp() {
    ambiente.pasta_base = t / "base";
    teste::gravar(app() / "versoes" / "1.0.0" / "editor.exe", "exe");
    teste::gravar(app() / "versoes" / "1.0.0" / "sub" / "dados.txt", "dados");
    teste::gravar(t / "fora" / "guardado.txt", "não apagar");
  }
  // Removal failures injected by a test are cleared here, so they cannot reach the next test.
  ~PastaDoApp() override { plataforma::limpar_falhas_remocao(); }

  fs::path app(const std::string& id = "editor") const { return t / "base" / "Apps" / id; }
  // Checked after every removal: the file outside the apps' folders still holds its original text.
  void fora_intacto() const { EXPECT_EQ(teste::ler(t / "fora" / "guardado.txt"), "não apagar"); }

  teste::PastaTemporaria t;
  Ambiente ambiente;
};

// Each case builds its own temporary tree, prepares a target, and removes it. The contents of
// "fora" before and after must match, even when the target is a link into "fora" or a path that
// passes through one.
TEST(RemocaoNaPastaDoApp, SoDentroDaPastaDoAppESemSeguirLinks) {
  const Erro fora(TipoErro::Sistema, "caminho fora da pasta do app");
  const Erro link_app(TipoErro::Sistema, "pasta do app é um link");
  struct Caso {
    const char* nome;
    // Each case builds its own temporary tree, prepares a target, and removes it. The contents of
    // "fora" before and after must match, even when the target is a link into "fora" or a path
    // that passes through one.
    std::function<fs::path(const fs::path& t)> preparar;  // returns the path to remove
    std::optional<Erro> erro;
    bool removido;  // the path no longer exists
  };
  const std::vector<Caso> casos = {
      {"inexistente", [](const fs::path& t) { return t / "base/Apps/editor/versoes/9.9.9"; },
       std::nullopt, true},
      {"versão com tudo dentro",
       [](const fs::path& t) { return t / "base/Apps/editor/versoes/1.0.0"; }, std::nullopt, true},
      {"link dentro da pasta do app",
       [](const fs::path& t) {
         // A link inside the app's folder is removed as a link; its target under "fora" keeps its
         // files, as the before/after comparison checks.
         fs::create_directory_symlink(t / "fora", t / "base/Apps/editor/versoes/2.0.0");
         return t / "base/Apps/editor/versoes/2.0.0";
       },
       std::nullopt, true},
      {"caminho dentro de uma pasta ligada",
       [](const fs::path& t) {
         fs::create_directories(t / "fora/1.0.0");
         teste::gravar(t / "fora/1.0.0/x.txt", "x");
         fs::create_directory_symlink(t / "fora", t / "base/Apps/editor/versoes/ligada");
         // The path names a folder reached through a link under versoes. Its real place is under
         // "fora", so it is refused as outside the app's folder and not removed.
         return t / "base/Apps/editor/versoes/ligada/1.0.0";
       },
       fora, false},
      {"caminho fora da pasta do app",
       [](const fs::path& t) {
         fs::create_directories(t / "base/Apps/outro/versoes/1.0.0");
         return t / "base/Apps/outro/versoes/1.0.0";
       },
       fora, false},
      {"a pasta Apps", [](const fs::path& t) { return t / "base/Apps"; }, fora, false},
      {"com ponto-ponto que sai",
       [](const fs::path& t) {
         fs::create_directories(t / "base/Apps/outro");
         // Lexically this starts in editor, but ".." leads to the app "outro", and it is refused
         // as outside editor's folder.
         return t / "base/Apps/editor/../outro";
       },
       fora, false},
      // The app's folder itself, a link: the link goes, its target stays.
      {"pasta do app que é um link",
       [](const fs::path& t) {
         fs::rename(t / "base/Apps/editor", t / "fora/editor-real");
         fs::create_directory_symlink(t / "fora/editor-real", t / "base/Apps/editor");
         return t / "base/Apps/editor";
       },
       std::nullopt, true},
      {"dentro de uma pasta do app que é um link",
       [](const fs::path& t) {
         fs::rename(t / "base/Apps/editor", t / "fora/editor-real");
         fs::create_directory_symlink(t / "fora/editor-real", t / "base/Apps/editor");
         // When the app's folder itself is a link, removing anything inside it is refused with the
         // link_app error, not followed into the link's target.
         return t / "base/Apps/editor/versoes/1.0.0";
       },
       link_app, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    Ambiente a;
    a.pasta_base = pasta / "base";
    teste::gravar(pasta / "base/Apps/editor/versoes/1.0.0/editor.exe", "exe");
    teste::gravar(pasta / "fora/guardado.txt", "não apagar");
    const fs::path alvo = c.preparar(pasta.caminho());
    // A snapshot, from path to content, of every regular file under "fora", taken after preparar
    // so the links it creates are the baseline.
    std::map<std::string, std::string> fora_antes;
    for (const auto& e : fs::recursive_directory_iterator(pasta / "fora"))
      if (e.is_regular_file()) fora_antes[e.path()] = teste::ler(e.path());

    auto r = remover_pasta_do_app(a, "editor", alvo);

    if (c.erro) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.erro(), *c.erro);
    } else {
      EXPECT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
    }
    // symlink_status is used so that a link left in place still counts as existing; a plain status
    // would follow the link to "fora" and say nothing about the link itself.
    EXPECT_EQ(!fs::exists(fs::symlink_status(alvo)), c.removido);
    std::map<std::string, std::string> fora_depois;
    for (const auto& e : fs::recursive_directory_iterator(pasta / "fora"))
      if (e.is_regular_file()) fora_depois[e.path()] = teste::ler(e.path());
    EXPECT_EQ(fora_depois, fora_antes) << "nothing outside the app's folder is touched";
  }
}

TEST_F(PastaDoApp, FalhaDaRemocaoESistema) {
  // The first removal of an entry named editor.exe fails with the in-use code. The error surfaces
  // as a system error whose code text is "arquivo-em-uso".
  plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, plataforma::codigo::kEmUso, 1,
                                    "editor.exe");
  auto r = remover_pasta_do_app(ambiente, "editor", app() / "versoes" / "1.0.0");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_EQ(codigo_do_erro(r.erro()), "arquivo-em-uso");
}

// Cleaning keeps the installed version (1.2.0) and the recorded previous one (1.1.0). While a
// program from the app's folder runs, it removes nothing. Once it stops, it removes other
// versions, loose files and links under versoes, but not the targets of those links.
TEST_F(PastaDoApp, LimpezaMantemInstaladaEAnteriorEEsperaOAppParar) {
  for (const char* v : {"1.1.0", "1.2.0"})
    teste::gravar(app() / "versoes" / v / "editor.exe", std::string("exe ") + v);
  teste::gravar(app() / "versoes" / "solto.txt", "arquivo solto");
  fs::create_directory_symlink(t / "fora", app() / "versoes" / "link");
  operacao::Estado estado;
  operacao::Instalado i;
  i.versao = "1.2.0";
  // The previous installed version is recorded as 1.1.0, so that folder must survive the cleaning
  // alongside 1.2.0.
  i.anterior = operacao::AnteriorInstalada{"1.1.0", "x"};
  estado.instalados["editor"] = i;

  // A program started from the installed version makes the app's folder in use.
  const fs::path rodando = app() / "versoes" / "1.2.0" / "editor.exe";
  // The process helper is copied over the installed editor.exe and made executable, so the running
  // program's image lies inside the app's folder.
  fs::copy_file(LIRNO_AJUDANTE_PROCESSO, rodando, fs::copy_options::overwrite_existing);
  fs::permissions(rodando, fs::perms(0755));
  {
    ProgramaRodando programa(rodando);
    ASSERT_TRUE(programa.rodando());
    // With the program running, the cleaning is skipped entirely: even 1.0.0 and the loose file
    // remain.
    limpar_versoes_antigas(ambiente, estado, "editor");
    EXPECT_TRUE(fs::exists(app() / "versoes" / "1.0.0"));
    EXPECT_TRUE(fs::exists(app() / "versoes" / "solto.txt"));
  }
  limpar_versoes_antigas(ambiente, estado, "editor");
  EXPECT_FALSE(fs::exists(app() / "versoes" / "1.0.0"));
  EXPECT_FALSE(fs::exists(app() / "versoes" / "solto.txt"));
  // The link under versoes is gone as a link, while fora_intacto shows its target was not entered.
  EXPECT_FALSE(fs::exists(fs::symlink_status(app() / "versoes" / "link")));
  EXPECT_TRUE(fs::exists(app() / "versoes" / "1.1.0" / "editor.exe"));
  EXPECT_TRUE(fs::exists(app() / "versoes" / "1.2.0" / "editor.exe"));
  fora_intacto();

  // Without a record nothing is cleaned.
  teste::gravar(app("outro") / "versoes" / "1.0.0" / "x.exe", "x");
  // "outro" has no entry in estado.instalados, so its folders are left as they are.
  limpar_versoes_antigas(ambiente, estado, "outro");
  EXPECT_TRUE(fs::exists(app("outro") / "versoes" / "1.0.0"));
}

// Staging folders are removed only when their well-formed name names a process that is not
// running. Folders for this process, for pid 1, and under malformed names are kept.
TEST_F(PastaDoApp, PreparosDeProcessosEncerradosSaoRemovidos) {
  // The id of a process that has ended: a child that exited and was reaped.
  const pid_t morto = ::fork();
  ASSERT_GE(morto, 0);
  if (morto == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(morto, nullptr, 0), morto);
  const std::uint32_t eu = plataforma::id_deste_processo();
  const fs::path preparo = t / "base" / "Preparo";
  const std::string de_morto = nome_do_preparo(static_cast<std::uint32_t>(morto), 5, 1);
  const std::string meu = nome_do_preparo(eu, 6, 2);
  const std::string de_vivo = nome_do_preparo(1, 7, 3);  // init always runs
  // "p-x-1-1", "outro", and a well-formed name with "-a" appended do not parse to an owner, so
  // they must survive with their contents.
  for (const std::string& nome : {de_morto, meu, de_vivo, std::string("p-x-1-1"),
                                  std::string("outro"), nome_do_preparo(4194305, 1, 1) + "-a"})
    teste::gravar(preparo / nome / "sub" / "arquivo", "conteúdo");
  // A link to "fora", placed under a well-formed staging name. The test expects the link removed
  // and nothing under "fora" touched.
  fs::create_directory_symlink(t / "fora", preparo / nome_do_preparo(4194304, 1, 1));

  limpar_preparos_abandonados(ambiente);

  EXPECT_FALSE(fs::exists(preparo / de_morto));
  EXPECT_FALSE(fs::exists(fs::symlink_status(preparo / nome_do_preparo(4194304, 1, 1))))
      << "a link under such a name goes as a link";
  fora_intacto();
  for (const std::string& nome : {meu, de_vivo, std::string("p-x-1-1"), std::string("outro"),
                                  nome_do_preparo(4194305, 1, 1) + "-a"})
    EXPECT_TRUE(fs::exists(preparo / nome / "sub" / "arquivo")) << nome;
}

// A name is "p-" followed by exactly three dash-separated decimal numbers. The owner is the first
// number and must fit 32 bits: 4294967295 is accepted, 4294967296 is rejected. Names with too few
// or too many parts, an empty part, another prefix, a '+' sign or trailing space yield no owner.
TEST(NomeDoPreparo, DonoSoDeNomesBemFormados) {
  EXPECT_EQ(dono_do_preparo("p-123-456-7"), 123u);
  EXPECT_EQ(dono_do_preparo("p-4294967295-0-0"), 4294967295u);
  for (const char* nome : {"p-4294967296-0-0", "p-123-456", "p-123-456-7-8", "p--1-2", "p-1-2-",
                           "q-1-2-3", "p-+1-2-3", "p-1-2-3 "})
    EXPECT_FALSE(dono_do_preparo(nome)) << nome;
}

}  // namespace
}  // namespace lirno::apps
