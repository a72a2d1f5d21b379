// Tests: the signature query's mechanics with /bin/sh standing in for PowerShell: the
// output pipe and its reader, the environment, the time limit, a program that cannot
// start, and the Linux backend that has no Authenticode.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "plataforma/authenticode.hpp"
#include "plataforma/scripts_powershell.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> sh(const std::string& script) { return {"-c", script}; }

// A limit the fake clock never reaches while the program does its short work.
const TemposDaConsulta kSemLimite{std::chrono::hours(24), 100ms};

TEST(ConsultaAuthenticode, SaidaInteiraPeloCanoComOAlvoNoAmbiente) {
  teste::TempoFalso tempo(1ms);
  ::setenv("PSModulePath", "C:\\modulos", 1);
  auto r = consultar_com_programa(
      "/bin/sh",
      sh("printf 'STATUS=Valid\\r\\nALVO=%s\\r\\nMODULOS=%s\\r\\n' \"$LIRNO_ALVO\" "
         "\"${PSModulePath-ausente}\"; echo erro >&2; exit 3"),
      "C:\\Novo\\lnlauncher-app.exe.new", kSemLimite);
  ::unsetenv("PSModulePath");
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(**r, "STATUS=Valid\r\nALVO=C:\\Novo\\lnlauncher-app.exe.new\r\nMODULOS=ausente\r\n")
      << "standard error is not part of it; the exit code is not looked at";
  for (auto p : tempo.pausas()) EXPECT_EQ(p, 100ms);
}

TEST(ConsultaAuthenticode, ProgramaQueEscreveSemFimEhDrenado) {
  teste::TempoFalso tempo(1ms);
  auto r = consultar_com_programa("/bin/sh", sh("head -c 3000000 /dev/zero"), "x", kSemLimite);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r->has_value()) << "it ended: a full pipe never held it";
  EXPECT_EQ((*r)->size(), std::size_t{1} << 20) << "only the first MiB is kept";
}

TEST(ConsultaAuthenticode, LimiteDeTempoEncerraOPrograma) {
  teste::PastaTemporaria t;
  const fs::path pid = t / "pid";
  teste::TempoFalso tempo;
  // Pauses count once the program has started for sure, so the limit falls on it running.
  tempo.contar_so_quando([&](std::chrono::milliseconds) { return fs::exists(pid); });
  auto r = consultar_com_programa(
      "/bin/sh",
      sh("echo $$ > \"$LIRNO_ALVO.tmp\"; mv \"$LIRNO_ALVO.tmp\" \"$LIRNO_ALVO\"; "
         "echo STATUS=Valid; exec sleep 1000"),
      pid, {300ms, 50ms});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value()) << "no answer at the limit, even with output already written";
  EXPECT_EQ(tempo.pausas(), std::vector<std::chrono::milliseconds>(6, 50ms));
  // It was ended and waited for: no such process any more.
  std::string texto = teste::ler(pid);
  const std::string numero = texto.substr(0, texto.find('\n'));
  EXPECT_FALSE(fs::exists("/proc/" + numero)) << numero;
}

TEST(ConsultaAuthenticode, ProgramaAusenteFalhaNoInicio) {
  teste::TempoFalso tempo;
  auto r = consultar_com_programa("/nada/powershell.exe", {"-Command", "x"}, "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo_windows, 2u);
  EXPECT_TRUE(tempo.pausas().empty());
}

TEST(ConsultaAuthenticode, ComandoDoPowershell) {
  // A stand-in for PowerShell under SystemRoot that prints what it was given.
  teste::PastaTemporaria t;
  const fs::path programa =
      t / "Windows" / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
  teste::gravar(programa,
                "#!/bin/sh\nprintf '%s\\n' \"$@\"; printf 'ALVO=%s\\n' \"$LIRNO_ALVO\"\n");
  fs::permissions(programa, fs::perms::owner_all);
  teste::AmbienteDeTeste ambiente({{"SystemRoot", (t / "Windows").string()}});
  teste::TempoFalso tempo(1ms);
  auto r = consultar_com_powershell("C:\\Novo\\x.exe", kSemLimite);
  ASSERT_TRUE(r.ok()) << r.erro().texto();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(**r, "-NoProfile\n-NonInteractive\n-Command\n" + std::string(script::kAssinatura) +
                     "\nALVO=C:\\Novo\\x.exe\n");
}

TEST(ConsultaAuthenticode, LinuxNaoTemAuthenticode) {
  teste::TempoFalso tempo;
  auto r = consultar_authenticode("/qualquer/lnlauncher-app.exe");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto(), kTextoSemAuthenticode) << "a text of ours, without a code";
  EXPECT_EQ(r.erro().codigo_windows, 0u);
  EXPECT_TRUE(tempo.pausas().empty());
}

}  // namespace
}  // namespace lirno::plataforma
