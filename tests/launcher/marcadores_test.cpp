// Tests: the swap's marker files, the names beside the executable and the swap lock.
#include "nucleo/launcher/marcadores.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/relogio.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::launcher {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

// Seconds in an hour; the marker ages are built from it.
constexpr std::int64_t kHora = 3600;

// Sets the file's modification time to `segundos` from now (negative: in the past).
void idade(const fs::path& p, std::int64_t segundos) {
  // `agora_ns` is in nanoseconds, so dividing by 10^9 gives whole seconds.
  const std::int64_t alvo = pf::agora_ns() / 1000000000 + segundos;
  // utimensat takes access time and then modification time, and both are set to the same instant.
  const timespec t[2] = {{alvo, 0}, {alvo, 0}};
  // In a void helper, ASSERT returns only from the helper and not from the test.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
}

// True when the marker holds a version at or above the one requested and is under six hours old,
// where -6h+2s passes and -6h-2s fails. Surrounding whitespace is trimmed. Empty, non-numeric,
// two-part or non-UTF-8 content gives false, as does a two-part request.
TEST(JaTentado, VersaoEIdadeDaMarca) {
  struct Caso {
    std::optional<std::string> marca;  // none: no file
    std::int64_t segundos;             // the marker's time from now
    std::string pedida;
    bool esperado;
  };
  const std::vector<Caso> casos = {
      {"1.2.0", -5 * kHora, "1.2.0", true},
      {"1.2.0", -5 * kHora, "1.1.9", true},
      {"1.2.0", -5 * kHora, "1.2.1", false},
      {"1.2.0", -7 * kHora, "1.2.0", false},
      {"1.2.0", -7 * kHora, "1.1.9", false},
      {"1.2.0", -6 * kHora + 2, "1.2.0", true},
      {"1.2.0", -6 * kHora - 2, "1.2.0", false},
      {"1.2.0", kHora, "1.2.0", true},  // in the future: counts as recent
      {"1.2.0", kHora, "1.2.1", false},
      {" 1.2.0\r\n", -kHora, "1.2.0", true},
      {"", -kHora, "1.2.0", false},
      {"   ", -kHora, "1.2.0", false},
      {"abc", -kHora, "1.2.0", false},
      {"1.2", -kHora, "1.2.0", false},
      {"\xff"
       "1.2.0",
       -kHora, "1.2.0", false},
      {"1.2.0", -kHora, "1.2", false},
      {"1.10.0", -kHora, "1.9.9", true},  // numeric, not text, order
      {std::nullopt, 0, "1.2.0", false},
  };
  for (const Caso& c : casos) {
    // The trace shows the marker, its age and the requested version together.
    SCOPED_TRACE(c.marca.value_or("(sem marca)") + " " + std::to_string(c.segundos) + " " +
                 c.pedida);
    teste::PastaTemporaria t;
    if (c.marca) {
      teste::gravar(t / "launcher-tentado", *c.marca);
      idade(t / "launcher-tentado", c.segundos);
    }
    EXPECT_EQ(ja_tentado(t.caminho(), c.pedida), c.esperado);
  }
}

// Each call replaces the marker's whole content.
TEST(Marcas, TentadoEPronto) {
  teste::PastaTemporaria t;
  marcar_tentado(t.caminho(), "1.2.0");
  EXPECT_EQ(teste::ler(t / "launcher-tentado"), "1.2.0");
  marcar_tentado(t.caminho(), "1.3.0");
  EXPECT_EQ(teste::ler(t / "launcher-tentado"), "1.3.0");
  pf::injetar_falha(pf::OpArquivo::CriarNovo, pf::codigo::kDiscoCheio);
  marcar_tentado(t.caminho(), "1.4.0");  // dropped, the marker as it was
  pf::limpar_falhas();
  EXPECT_EQ(teste::ler(t / "launcher-tentado"), "1.3.0");

  // `ler_pronto` trims surrounding whitespace. It gives no value for an empty or blank file, for
  // bytes that are not UTF-8, and for a missing file.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> prontos = {
      {"1.2.0\n", "1.2.0"},    {" 1.2.0 ", "1.2.0"},       {"", std::nullopt},
      {" \n\t", std::nullopt}, {"\xfe\xff", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& [conteudo, esperado] : prontos) {
    // The file is removed first, so the case with no content really has no file.
    fs::remove(t / "launcher-pronto");
    if (conteudo) teste::gravar(t / "launcher-pronto", *conteudo);
    EXPECT_EQ(ler_pronto(t.caminho()), esperado) << conteudo.value_or("(sem arquivo)");
  }
}

// The suffix is appended to the full file name, not swapped for the extension.
TEST(NomesAoLado, SufixoERemocao) {
  EXPECT_EQ(com_sufixo("/a/Lirno Launcher/lnlauncher-app.exe", ".old"),
            fs::path("/a/Lirno Launcher/lnlauncher-app.exe.old"));
  EXPECT_EQ(com_sufixo("x", ".lixo-12"), fs::path("x.lixo-12"));

  teste::PastaTemporaria t;
  fs::create_directories(t / "pasta" / "sub");
  teste::gravar(t / "pasta" / "sub" / "a", "a");
  fs::create_directories(t / "alvo");
  teste::gravar(t / "alvo" / "guardado", "g");
  fs::create_directory_symlink(t / "alvo", t / "pasta" / "link");
  fs::create_directory_symlink(t / "alvo", t / "link-pasta");
  fs::create_symlink(t / "alvo" / "guardado", t / "link-arquivo");
  teste::gravar(t / "arquivo", "x");
  // Folders are removed with their contents. A link, even one inside "pasta", is removed without
  // following it, and a missing name is not an error, so the loop goes on.
  for (const char* nome : {"pasta", "link-pasta", "link-arquivo", "arquivo", "nada"})
    remover_arquivo_ou_pasta(t / nome);
  // Only the target of the links is left, untouched.
  std::vector<std::string> sobra;
  for (const auto& e : fs::recursive_directory_iterator(t.caminho()))
    sobra.push_back(fs::relative(e.path(), t.caminho()).string());
  std::sort(sobra.begin(), sobra.end());
  EXPECT_EQ(sobra, (std::vector<std::string>{"alvo", "alvo/guardado"}));
}

// `tentar` creates the missing `estado` folder. A second attempt in the same process gets ok with
// no lock while the first is held, and succeeds again after `reset` releases it.
TEST(TravaDeTroca, UmDonoPorVez) {
  teste::PastaTemporaria t;
  const fs::path estado = t / "Estado";  // created on the way
  auto primeira = TravaDeTroca::tentar(estado);
  ASSERT_TRUE(primeira.ok());
  ASSERT_TRUE(primeira->has_value());
  auto segunda = TravaDeTroca::tentar(estado);
  ASSERT_TRUE(segunda.ok());
  EXPECT_FALSE(segunda->has_value());
  primeira->reset();
  auto terceira = TravaDeTroca::tentar(estado);
  ASSERT_TRUE(terceira.ok());
  EXPECT_TRUE(terceira->has_value());
}

}  // namespace
}  // namespace lirno::launcher
