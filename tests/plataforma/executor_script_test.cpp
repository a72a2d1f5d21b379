// Tests: the script runner's mechanics with /bin/sh scripts, and the scripts of a Windows
// backend kept byte for byte.
#include "plataforma/executor_script.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/scripts_powershell.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> sh(const std::string& script) { return {"-c", script}; }

// Matches whole lines only: the leading newline lets the first line match, and the trailing one
// keeps "LIRNO_PASTA=C:\Pasta [1]" from matching a longer value. The text's last line must end in
// a newline, as env output does.
bool tem_linha(const std::string& texto, const std::string& linha) {
  return ("\n" + texto).find("\n" + linha + "\n") != std::string::npos;
}

// The script sees the inherited environment without PSModulePath, and each given pair overrides an
// inherited variable of the same name.
TEST(ExecutorScript, AmbienteEPausaDepoisDoFim) {
  teste::PastaTemporaria t;
  const fs::path saida = t / "ambiente";
  ::setenv("PSModulePath", "C:\\modulos", 1);
  ::setenv("LIRNO_EXCETO", "herdado", 1);
  teste::TempoFalso tempo(2ms);
  // Pauses count once the script has written; the deadline cannot come before that.
  tempo.contar_so_quando([&](std::chrono::milliseconds) { return fs::exists(saida); });
  // env writes to a temporary name and is renamed, so the output appears only when complete and
  // the pause counting that waits for it never starts early. LIRNO_PASTA is given twice and the
  // later value must win; LIRNO_EXCETO replaces the inherited "herdado".
  executar_script("/bin/sh",
                  sh("env > \"$LIRNO_ALVO.tmp\" && mv \"$LIRNO_ALVO.tmp\" \"$LIRNO_ALVO\""),
                  {{"LIRNO_ALVO", saida.string()},
                   {"LIRNO_PASTA", "primeiro"},
                   {"LIRNO_PASTA", "C:\\Pasta [1]"},
                   {"LIRNO_EXCETO", "42"}});
  ::unsetenv("PSModulePath");
  ::unsetenv("LIRNO_EXCETO");
  const std::string ambiente = teste::ler(saida);
  EXPECT_EQ(ambiente.find("PSModulePath"), std::string::npos);
  EXPECT_TRUE(tem_linha(ambiente, "LIRNO_ALVO=" + saida.string()));
  EXPECT_TRUE(tem_linha(ambiente, "LIRNO_PASTA=C:\\Pasta [1]"));
  EXPECT_TRUE(tem_linha(ambiente, "LIRNO_EXCETO=42"));
  EXPECT_FALSE(tem_linha(ambiente, "LIRNO_PASTA=primeiro"));
  // The inherited environment is there otherwise.
  EXPECT_TRUE(tem_linha(ambiente, std::string("PATH=") + ::getenv("PATH")));
  // Polled 100 ms apart, then 500 ms once it ended.
  const auto pausas = tempo.pausas();
  ASSERT_FALSE(pausas.empty());
  EXPECT_EQ(pausas.back(), 500ms);
  for (std::size_t i = 0; i + 1 < pausas.size(); ++i) EXPECT_EQ(pausas[i], 100ms);
  // The script ended long before the 20 s limit, so the counted wait stays below it.
  EXPECT_LT(tempo.total(), 20s);
}

// The script never ends, so the runner must end it at the limit of 200 pauses of 100 ms each.
TEST(ExecutorScript, ScriptSemFimEhEncerradoNoLimite) {
  teste::PastaTemporaria t;
  const fs::path pid = t / "pid";
  teste::TempoFalso tempo;
  tempo.contar_so_quando([&](std::chrono::milliseconds) { return fs::exists(pid); });
  executar_script(
      "/bin/sh",
      sh("echo $$ > \"$LIRNO_ALVO.tmp\"; mv \"$LIRNO_ALVO.tmp\" \"$LIRNO_ALVO\"; exec sleep 1000"),
      {{"LIRNO_ALVO", pid.string()}});
  // 20 s in looks 100 ms apart, and no pause after the end.
  EXPECT_EQ(tempo.pausas(), std::vector<std::chrono::milliseconds>(200, 100ms));
  // The pid file holds "$$" and a newline; dropping its last character leaves the bare number.
  const std::string estado =
      "/proc/" + teste::ler(pid).substr(0, teste::ler(pid).size() - 1) + "/stat";
  // The third field of /proc/<pid>/stat is the process state: a missing or unreadable file, or a
  // zombie "Z", counts as ended.
  auto terminado = [&] {
    std::ifstream f(estado);
    std::string pid_, nome, letra;
    return !(f >> pid_ >> nome >> letra) || letra == "Z";
  };
  // Bounded by the real clock so that a process that never ends fails the test instead of hanging
  // it.
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (!terminado() && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(terminado());
}

// A program that cannot start returns without a single pause.
TEST(ExecutorScript, TemposSaoParametrosEProgramaAusenteVoltaNaHora) {
  teste::TempoFalso tempo;
  executar_script("/nada/powershell.exe", {"-Command", "x"}, {});
  EXPECT_TRUE(tempo.pausas().empty());
  teste::PastaTemporaria t;
  tempo.contar_so_quando([&](std::chrono::milliseconds) { return fs::exists(t / "ok"); });
  // The custom timings give 300 / 50 = 6 pauses of 50 ms. No pause follows an end at the limit, so
  // the third value never shows here.
  executar_script("/bin/sh", sh("touch \"$LIRNO_ALVO\"; exec sleep 1000"),
                  {{"LIRNO_ALVO", (t / "ok").string()}}, {300ms, 50ms, 10ms});
  EXPECT_EQ(tempo.pausas(), std::vector<std::chrono::milliseconds>(6, 50ms));
}

// The path is built under SystemRoot when it is set, and under C:\Windows otherwise.
TEST(ExecutorScript, ComandoDoPowershell) {
  teste::AmbienteDeTeste sem_raiz;
  EXPECT_EQ(caminho_do_powershell(),
            fs::path("C:\\Windows") / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");
  teste::AmbienteDeTeste com_raiz(std::map<std::string, std::string>{{"SystemRoot", "D:\\Win"}});
  EXPECT_EQ(caminho_do_powershell(),
            fs::path("D:\\Win") / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");
  EXPECT_EQ(argumentos_do_powershell(script::kPararNoCaminho),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command",
                                      std::string(script::kPararNoCaminho)}));
}

// Pins each script's length and SHA-256, so any change of a single byte fails here. The three
// variable names must match what the scripts read.
TEST(ScriptsPowershell, TextosExatos) {
  struct Caso {
    std::string_view texto;
    std::size_t tamanho;
    const char* sha256;
  };
  const std::vector<Caso> casos = {
      {script::kPararNoCaminho, 181,
       "7a1cdf378fab19999006ebdcffba0ffd4314b960a65219a401ec4c00a4c2f701"},
      {script::kPararOutras, 325,
       "127c6b578efb37081587b5b101a2592b9d4c7abadefc82a6dc996f01486a6931"},
      {script::kAssinatura, 260,
       "3304f7593ac97946a61a423ba454f211e36db25b79d876f3a04a0ae57f36a5c4"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.texto.size(), c.tamanho);
    EXPECT_EQ(calcular_sha256(c.texto), c.sha256);
    EXPECT_EQ(c.texto.find('\n'), std::string_view::npos);  // one line each
  }
  EXPECT_EQ(script::kVariavelAlvo, "LIRNO_ALVO");
  EXPECT_EQ(script::kVariavelPasta, "LIRNO_PASTA");
  EXPECT_EQ(script::kVariavelExceto, "LIRNO_EXCETO");
}

}  // namespace
}  // namespace lirno::plataforma
