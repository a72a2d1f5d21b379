// Tests: the emulated registry.
#include "plataforma/registro.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "plataforma/bloqueio.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/monotonico.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

constexpr auto HKCU = Colmeia::HKCU;
constexpr auto HKLM = Colmeia::HKLM;

// Every value type survives a write followed by a read, including the extremes of both number
// types, bytes 0 and 0xff, no data at all, and the empty default name.
TEST(Registro, ValoresTipadosVoltamComoForamEscritos) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  const std::pair<std::string, ValorRegistro> valores[] = {
      {"Texto", ValorRegistro::sz("olá \"mundo\"\n")},
      {"Expandir", ValorRegistro::expand_sz("%LOCALAPPDATA%\\x")},
      {"Dword", ValorRegistro::dword(4294967295u)},
      {"Qword", ValorRegistro::qword(18446744073709551615ull)},
      {"Binario", ValorRegistro::binario(std::string("\0\xff\x10", 3))},
      {"Vazio", ValorRegistro::nenhum()},
      {"", ValorRegistro::sz("padrão")},
  };
  for (const auto& [nome, v] : valores)
    ASSERT_TRUE(reg.escrever_valor(HKCU, "Software\\Lirno\\X", nome, v).ok());
  // A second object over the same root holds nothing in memory, so these reads can only come from
  // the file.
  Registro outro(t / "registro");  // a fresh reader sees the same, from the file
  for (const auto& [nome, v] : valores) {
    // The key path is given in a different case from the one written; lookups ignore case.
    auto lido = outro.ler_valor(HKCU, "software\\LIRNO\\x", nome);
    ASSERT_TRUE(lido.ok()) << nome;
    EXPECT_EQ(*lido, v) << nome;
  }
  auto todos = outro.valores(HKCU, "Software\\Lirno\\X");
  ASSERT_TRUE(todos.ok());
  ASSERT_EQ(todos->size(), std::size(valores));
  // Values come back in the order they were written.
  EXPECT_EQ((*todos)[0].first, "Texto");
}

TEST(Registro, NomesSemCaixaMantemAGrafiaOriginal) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  // Case is ignored for non-ASCII letters too (ÁGUA and água), yet each key and value keeps the
  // spelling it was created with.
  ASSERT_TRUE(
      reg.escrever_valor(HKCU, "Software\\Classes\\.PDF", "Nome", ValorRegistro::sz("a")).ok());
  // The same key and value named in other case: the type and data are replaced, but the name keeps
  // its first spelling, "Nome".
  ASSERT_TRUE(
      reg.escrever_valor(HKCU, "SOFTWARE\\classes\\.pdf", "NOME", ValorRegistro::dword(1)).ok());
  ASSERT_TRUE(
      reg.escrever_valor(HKCU, "Software\\Classes\\ÁGUA", "v", ValorRegistro::sz("b")).ok());
  EXPECT_TRUE(reg.chave_existe(HKCU, "software\\classes\\água"));
  auto subs = reg.subchaves(HKCU, "software\\CLASSES");
  ASSERT_TRUE(subs.ok());
  EXPECT_EQ(*subs, (std::vector<std::string>{".PDF", "ÁGUA"}));
  auto vals = reg.valores(HKCU, "Software\\Classes\\.pdf");
  ASSERT_TRUE(vals.ok());
  ASSERT_EQ(vals->size(), 1u);
  EXPECT_EQ((*vals)[0].first, "Nome");
  EXPECT_EQ((*vals)[0].second, ValorRegistro::dword(1));
}

TEST(Registro, AusentesEApagar) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  EXPECT_EQ(reg.ler_valor(HKCU, "Software\\Nada", "x").erro().codigo_windows, 2u);
  EXPECT_FALSE(reg.chave_existe(HKCU, "Software\\Nada"));
  // With no hive file yet, consultar_chave still succeeds and reports that the key is absent,
  // which tells absence apart from failure.
  EXPECT_FALSE(*reg.consultar_chave(HKCU, "Software\\Nada"));  // no hive yet: no key, no error
  // Creating C also creates A and B on the way.
  ASSERT_TRUE(reg.criar_chave(HKCU, "Software\\A\\B\\C").ok());
  EXPECT_TRUE(*reg.consultar_chave(HKCU, "software\\a\\b"));
  EXPECT_FALSE(*reg.consultar_chave(HKCU, "Software\\A\\X"));
  ASSERT_TRUE(reg.escrever_valor(HKCU, "Software\\A\\B", "v", ValorRegistro::sz("1")).ok());
  EXPECT_TRUE(reg.chave_existe(HKCU, "Software\\A\\B\\C"));
  EXPECT_EQ(reg.ler_valor(HKCU, "Software\\A\\B", "w").erro().codigo_windows, 2u);
  EXPECT_EQ(reg.apagar_valor(HKCU, "Software\\A\\B", "w").erro().codigo_windows, 2u);
  // A value is deleted through a differently cased name, "V" for "v".
  ASSERT_TRUE(reg.apagar_valor(HKCU, "Software\\A\\B", "V").ok());
  EXPECT_FALSE(reg.ler_valor(HKCU, "Software\\A\\B", "v").ok());
  // Deleting the tree removes A and everything below it, while the parent Software stays.
  ASSERT_TRUE(reg.apagar_arvore(HKCU, "software\\a").ok());
  EXPECT_FALSE(reg.chave_existe(HKCU, "Software\\A\\B\\C"));
  EXPECT_TRUE(reg.chave_existe(HKCU, "Software"));
  // Deleting an already removed tree reports not-found (2).
  EXPECT_EQ(reg.apagar_arvore(HKCU, "Software\\A").erro().codigo_windows, 2u);
}

// A Registro built with true may write HKLM. One built without it only reads HKLM: writes and
// deletions there return 5, access denied.
TEST(Registro, HklmSoLeituraParaOLauncher) {
  teste::PastaTemporaria t;
  Registro semeador(t / "registro", true);
  ASSERT_TRUE(
      semeador.escrever_valor(HKLM, "Software\\Policies\\X", "v", ValorRegistro::dword(1)).ok());
  Registro reg(t / "registro");
  EXPECT_EQ(*reg.ler_valor(HKLM, "Software\\Policies\\X", "v"), ValorRegistro::dword(1));
  EXPECT_EQ(
      reg.escrever_valor(HKLM, "Software\\Y", "v", ValorRegistro::dword(1)).erro().codigo_windows,
      5u);
  EXPECT_EQ(reg.apagar_arvore(HKLM, "Software\\Policies").erro().codigo_windows, 5u);
  EXPECT_FALSE(reg.chave_existe(HKCU, "Software\\Policies\\X"));  // hives are apart
}

// The Shell Folders key exists without ever being written. Desktop follows XDG_DESKTOP_DIR even
// when it changes after construction, and a value written explicitly takes its place.
TEST(Registro, AreaDeTrabalhoSintetizada) {
  teste::AmbienteDeTeste amb;
  Registro reg = Registro::do_usuario();
  EXPECT_EQ(reg.raiz(), amb.raiz() / "registro");
  constexpr std::string_view k =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  EXPECT_TRUE(reg.chave_existe(HKCU, k));
  EXPECT_EQ(reg.ler_valor(HKCU, k, "Desktop")->texto, (amb.raiz() / "perfil" / "Desktop").string());
  amb.definir("XDG_DESKTOP_DIR", "/mesa");
  EXPECT_EQ(reg.ler_valor(HKCU, k, "DESKTOP")->texto, "/mesa");
  ASSERT_TRUE(reg.escrever_valor(HKCU, k, "Desktop", ValorRegistro::sz("/gravada")).ok());
  EXPECT_EQ(reg.ler_valor(HKCU, k, "Desktop")->texto, "/gravada");
  EXPECT_FALSE(reg.chave_existe(HKLM, k));
}

// Two forked children each write 150 distinct values to one key through their own Registro. A
// total of 300 shows no process lost values by overwriting the other's file.
TEST(Registro, DoisProcessosEscrevendoNaoPerdemValores) {
  teste::PastaTemporaria t;
  constexpr int kPorProcesso = 150;
  pid_t filhos[2];
  for (int p = 0; p < 2; ++p) {
    filhos[p] = ::fork();
    ASSERT_GE(filhos[p], 0);
    // The child leaves through _exit, so it skips the test framework's teardown it inherited. Exit
    // code 1 marks a failed write.
    if (filhos[p] == 0) {
      Registro reg(t / "registro");
      for (int i = 0; i < kPorProcesso; ++i)
        if (!reg.escrever_valor(HKCU, "Software\\Corrida",
                                "p" + std::to_string(p) + "-" + std::to_string(i),
                                ValorRegistro::dword(static_cast<std::uint32_t>(i)))
                 .ok())
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (pid_t f : filhos) {
    int st = 0;
    ASSERT_EQ(::waitpid(f, &st, 0), f);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  // A fresh Registro reads the count from the file, not from either child.
  auto vals = Registro(t / "registro").valores(HKCU, "Software\\Corrida");
  ASSERT_TRUE(vals.ok());
  EXPECT_EQ(vals->size(), 2u * kPorProcesso);
}

}  // namespace
}  // namespace lirno::plataforma

namespace lirno::plataforma {
namespace {

// Each hive is damaged in one way: a DWORD of 4294967296, one past the 32-bit maximum; a string
// holding a number; binary data with the non-hex digit g; a subkey lacking its fields; an array as
// the root; a type the reader does not accept.
TEST(Registro, ColmeiaDanificadaERecusadaNaoMalLida) {
  const char* casos[] = {
      R"({"nome":"","valores":[{"nome":"v","tipo":"REG_DWORD","dados":4294967296}],"subchaves":[]})",
      R"({"nome":"","valores":[{"nome":"v","tipo":"REG_SZ","dados":5}],"subchaves":[]})",
      R"({"nome":"","valores":[{"nome":"v","tipo":"REG_BINARY","dados":"0g"}],"subchaves":[]})",
      R"({"nome":"","valores":[],"subchaves":[{"nome":"x"}]})",
      R"([1,2])",
      R"({"nome":"","valores":[{"nome":"v","tipo":"REG_MULTI","dados":""}],"subchaves":[]})",
  };
  for (const char* conteudo : casos) {
    // A fresh folder for each case, so no damaged file carries over to the next.
    teste::PastaTemporaria t;
    teste::gravar(t / "registro" / "HKCU.json", conteudo);
    Registro reg(t / "registro");
    // The empty key path names the hive's root, so reading it forces the whole file to be parsed.
    auto v = reg.ler_valor(Colmeia::HKCU, "", "v");
    ASSERT_FALSE(v.ok()) << conteudo;
    EXPECT_NE(v.erro().mensagem.find("registro corrompido"), std::string::npos) << conteudo;
    EXPECT_FALSE(reg.consultar_chave(Colmeia::HKCU, "").ok()) << conteudo;
    EXPECT_FALSE(reg.chave_existe(Colmeia::HKCU, "")) << conteudo;
    // A write does not replace the damaged file with a fresh hive.
    EXPECT_FALSE(reg.escrever_valor(Colmeia::HKCU, "Software", "w", ValorRegistro::dword(1)).ok())
        << conteudo;
    // The refused write left the file byte for byte as it was.
    EXPECT_EQ(teste::ler(t / "registro" / "HKCU.json"), conteudo);
  }
}

// A hive that is not a regular file fails every call at once instead of hanging it, and
// is never replaced by a fresh hive.
TEST(Registro, ColmeiaQueNaoEArquivoComumFalhaSemEsperar) {
  // A FIFO would block an open for reading, and a link to /dev/zero never ends; both must fail at
  // once.
  const std::function<void(const std::filesystem::path&)> trocas[] = {
      [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
      [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
  };
  for (const auto& trocar : trocas) {
    teste::PastaTemporaria t;
    std::filesystem::create_directories(t / "registro");
    trocar(t / "registro" / "HKCU.json");
    Registro reg(t / "registro");
    auto v = reg.ler_valor(Colmeia::HKCU, "Software", "v");
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.erro().codigo_windows, codigo::kArquivoInacessivel) << v.erro().texto();
    EXPECT_FALSE(reg.chave_existe(Colmeia::HKCU, "Software"));
    EXPECT_FALSE(reg.escrever_valor(Colmeia::HKCU, "Software", "w", ValorRegistro::dword(1)).ok());
    // The entry is still not a regular file, so it was never replaced.
    EXPECT_NE(std::filesystem::symlink_status(t / "registro" / "HKCU.json").type(),
              std::filesystem::file_type::regular);
  }
}

// Builds n levels named n0, n1, …, with the digit cycling through i % 10. For example, n = 3 gives
// n0\n1\n2.
std::string chave_de_niveis(std::size_t n) {
  std::string k;
  for (std::size_t i = 0; i < n; ++i) k += (i ? "\\n" : "n") + std::to_string(i % 10);
  return k;
}

TEST(Registro, LimitesDeProfundidadeENomeDaChave) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  // Exactly the allowed number of levels against one level more.
  const std::string fundo = chave_de_niveis(kNiveisDeChave);
  const std::string fundo_demais = chave_de_niveis(kNiveisDeChave + 1);
  std::string emoji;
  for (int i = 0; i < 128; ++i) emoji += "\xf0\x9f\x98\x80";  // 256 UTF-16 units
  std::string cedilhas;
  // Each ç is two bytes but one character and one UTF-16 unit, so this name is accepted even
  // though its byte length is twice the maximum.
  for (std::size_t i = 0; i < kNomeDeChaveMaximo; ++i) cedilhas += "\xc3\xa7";
  struct Caso {
    std::string chave;
    bool aceita;
  };
  const Caso casos[] = {
      {fundo, true},
      {fundo_demais, false},
      {chave_de_niveis(10000), false},
      {std::string(kNomeDeChaveMaximo, 'a'), true},
      {"Software\\" + std::string(kNomeDeChaveMaximo + 1, 'a'), false},
      {cedilhas, true},  // characters, not bytes
      {emoji, false},
  };
  for (const Caso& c : casos) {
    const std::string rotulo = c.chave.substr(0, 20) + "… (" + std::to_string(c.chave.size()) + ")";
    auto v = reg.escrever_valor(HKCU, c.chave, "v", ValorRegistro::dword(1));
    // A refused path is given one extra level for criar_chave, and it stays refused.
    auto k = reg.criar_chave(HKCU, c.chave + (c.aceita ? "" : "\\x"));
    if (c.aceita) {
      EXPECT_TRUE(v.ok()) << rotulo << ": " << v.erro().texto();
      EXPECT_EQ(reg.ler_valor(HKCU, c.chave, "v")->numero, 1u) << rotulo;
      EXPECT_TRUE(reg.chave_existe(HKCU, c.chave)) << rotulo;
      // The test deletes from the first component down, so the next case starts clean. For
      // single-name keys, find returns npos and substr takes the whole name.
      ASSERT_TRUE(reg.apagar_arvore(HKCU, c.chave.substr(0, c.chave.find('\\'))).ok()) << rotulo;
    } else {
      ASSERT_FALSE(v.ok()) << rotulo;
      EXPECT_EQ(v.erro().codigo_windows, codigo::kParametroInvalido) << rotulo;
      ASSERT_FALSE(k.ok()) << rotulo;
      EXPECT_EQ(k.erro().codigo_windows, codigo::kParametroInvalido) << rotulo;
      EXPECT_FALSE(reg.chave_existe(HKCU, c.chave)) << rotulo;
    }
  }
  // Nothing refused ever reached the file.
  EXPECT_LT(std::filesystem::file_size(t / "registro" / "HKCU.json"), 1000u);
}

// A hive nested deeper than a key path may go is damaged, however deep: refused before
// it is parsed, without exhausting the stack.
TEST(Registro, ColmeiaAninhadaDemaisECorrompida) {
  // colmeia(n) nests n + 1 objects, the root plus n levels of subkeys, every one named n; for
  // example, colmeia(1) is two objects deep.
  auto colmeia = [](std::size_t niveis) {
    std::string s;
    for (std::size_t i = 0; i <= niveis; ++i) s += R"({"nome":"n","valores":[],"subchaves":[)";
    for (std::size_t i = 0; i <= niveis; ++i) s += "]}";
    return s;
  };
  // Exactly kNiveisDeChave levels parses; one more, or 200000, is refused as damaged.
  const std::pair<std::size_t, bool> casos[] = {
      {kNiveisDeChave, true},
      {kNiveisDeChave + 1, false},
      {200000, false},
  };
  for (const auto& [niveis, legivel] : casos) {
    teste::PastaTemporaria t;
    teste::gravar(t / "registro" / "HKLM.json", colmeia(niveis));
    Registro reg(t / "registro");
    // Asking for the subkeys of n forces the hive to load.
    auto v = reg.subchaves(HKLM, "n");
    if (legivel) {
      EXPECT_TRUE(v.ok()) << niveis << ": " << v.erro().texto();
    } else {
      ASSERT_FALSE(v.ok()) << niveis;
      EXPECT_NE(v.erro().mensagem.find("registro corrompido"), std::string::npos) << niveis;
    }
  }
}

}  // namespace
}  // namespace lirno::plataforma

namespace lirno::plataforma {
namespace {

// A process stopped while it holds a hive's lock: each call waits out the fixed limit in
// pauses (here added up, not slept) and fails with the lock violation. A shared hold
// lets readers through.
TEST(Registro, ColmeiaPresaPorOutroProcessoFalhaNoLimite) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  ASSERT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "v", ValorRegistro::dword(1)).ok());
  // The file's bytes are kept so the test can check at the end that no blocked call changed them.
  const std::string antes = teste::ler(t / "registro" / "HKCU.json");
  // Pauses are recorded and added up instead of slept, so the full wait costs no real time.
  teste::TempoFalso espera;
  // An exclusive hold must block both writes and reads; a shared hold must block only writes.
  for (ModoBloqueio modo : {ModoBloqueio::Exclusivo, ModoBloqueio::Compartilhado}) {
    const bool exclusivo = modo == ModoBloqueio::Exclusivo;
    teste::Cano pronto;
    teste::Cano soltar;
    // Each side closes the pipe ends it does not use, so a read sees end of file if the other
    // process dies.
    const pid_t filho = teste::em_processo_filho([&] {
      pronto.fechar_leitura();
      soltar.fechar_escrita();
      auto b = tentar_bloquear_arquivo(t / "registro" / "HKCU.trava", modo);
      if (!b.ok()) return 1;
      pronto.escrever('x');
      (void)soltar.ler(std::chrono::seconds(3));  // held until told, 3 s at most
      return 0;
    });
    pronto.fechar_escrita();
    soltar.fechar_leitura();
    // The test waits until the child really holds the lock before calling, so the outcome does not
    // depend on timing.
    ASSERT_EQ(pronto.ler(), 'x');

    const auto pausado = espera.total();
    auto escrita = reg.escrever_valor(Colmeia::HKCU, "Software\\A", "w", ValorRegistro::dword(2));
    ASSERT_FALSE(escrita.ok()) << exclusivo;
    EXPECT_EQ(escrita.erro().codigo_windows, codigo::kTrechoBloqueado);
    EXPECT_TRUE(escrita.erro().texto().ends_with("(os error 33)")) << escrita.erro().texto();
    // The failed write paused for exactly kEsperaColmeia in total: no less, and no extra pause.
    EXPECT_EQ(espera.total() - pausado, kEsperaColmeia) << exclusivo;

    const auto pausado_leitura = espera.total();
    auto leitura = reg.ler_valor(Colmeia::HKCU, "Software\\A", "v");
    EXPECT_EQ(leitura.ok(), !exclusivo);
    if (exclusivo) {
      EXPECT_EQ(leitura.erro().codigo_windows, codigo::kTrechoBloqueado);
      EXPECT_EQ(espera.total() - pausado_leitura, kEsperaColmeia);
    } else {
      EXPECT_EQ(leitura->numero, 1u);
      // A reader under a shared hold makes no pause at all.
      EXPECT_EQ(espera.total(), pausado_leitura);  // a reader never waits for a reader
    }
    // This releases the child. It exits 0 only if it had obtained the lock.
    soltar.escrever('x');
    EXPECT_EQ(teste::esperar_filho(filho), 0);
    EXPECT_EQ(teste::ler(t / "registro" / "HKCU.json"), antes);
  }
  // With both holders gone, the write succeeds without a single pause.
  const auto pausado = espera.total();
  EXPECT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "w", ValorRegistro::dword(2)).ok());
  EXPECT_EQ(espera.total(), pausado);
}

TEST(Registro, EsperaPelaColmeiaTerminaNoPrazoMesmoComPausasQueDemoram) {
  // Each pause oversleeps tenfold, as on a loaded machine: the wait still ends once its
  // time is up on the clock, not after its count of pauses.
  teste::TempoFalso espera;
  // Every pause now takes ten times what it asked for.
  espera.esticar_pausas(10);
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  ASSERT_TRUE(reg.escrever_valor(Colmeia::HKCU, "Software\\A", "v", ValorRegistro::dword(1)).ok());
  // The lock is held by this process through its own open; the Registro's separate open still
  // cannot share it.
  auto preso = tentar_bloquear_arquivo(t / "registro" / "HKCU.trava");  // another open: excluded
  ASSERT_TRUE(preso.ok());
  const auto inicio = agora_monotonico();
  auto escrita = reg.escrever_valor(Colmeia::HKCU, "Software\\A", "w", ValorRegistro::dword(2));
  const auto passado = agora_monotonico() - inicio;
  ASSERT_FALSE(escrita.ok());
  EXPECT_EQ(escrita.erro().codigo_windows, codigo::kTrechoBloqueado);
  EXPECT_GE(passado, kEsperaColmeia);
  // At least the full wait, and less than 100 ms beyond it, even though every pause overran
  // tenfold.
  EXPECT_LT(passado, kEsperaColmeia + std::chrono::milliseconds(100));
  // At least one pause happened, so the wait ran through pauses and not through a single check.
  EXPECT_GT(espera.pausas().size(), 0u);
}

}  // namespace
}  // namespace lirno::plataforma
