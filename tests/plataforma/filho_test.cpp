// Tests: child processes with a handle: how they start, end and are ended.
#include "plataforma/filho.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

// FimDoProcesso holds whether a signal ended the process, then the exit code or the signal number.
TEST(Filho, FimPorCodigoOuSinal) {
  auto sete = iniciar_filho("/bin/sh", {"-c", "exit 7"});
  ASSERT_TRUE(sete.ok());
  EXPECT_EQ(*sete->aguardar(), (FimDoProcesso{false, 7}));
  EXPECT_EQ(*sete->consultar(), (FimDoProcesso{false, 7}));  // kept once seen
  EXPECT_TRUE(sete->terminar().ok());                        // ended already: no failure

  // The shell sends SIGTERM to itself, so the end is reported as that signal, not as an exit code.
  auto morto = iniciar_filho("/bin/sh", {"-c", "kill -TERM $$"});
  ASSERT_TRUE(morto.ok());
  EXPECT_EQ(*morto->aguardar(), (FimDoProcesso{true, SIGTERM}));

  // exec makes sleep the child itself, so terminar ends that very process, and it is seen ended by
  // SIGKILL.
  auto dorme = iniciar_filho("/bin/sh", {"-c", "exec sleep 1000"});
  ASSERT_TRUE(dorme.ok());
  // While the child runs, consultar succeeds with no value.
  auto agora = dorme->consultar();
  ASSERT_TRUE(agora.ok());
  EXPECT_FALSE(agora->has_value());
  ASSERT_TRUE(dorme->terminar().ok());
  EXPECT_EQ(*dorme->aguardar(), (FimDoProcesso{true, SIGKILL}));
}

// The helper, copied into the temporary folder, writes its report beside itself. The child must
// lead its own session (sid equals its pid), have /dev/null on descriptors 0–2 and nothing else
// open, and get only argv[0].
TEST(Filho, ComecaSozinhoSemHerdarNada) {
  teste::PastaTemporaria t;
  const fs::path programa = t / "ajudante";
  fs::copy_file(LIRNO_AJUDANTE_PROCESSO, programa);
  // A descriptor of this process that a careless start would hand over.
  const int aberto = ::dup(1);
  auto p = iniciar_filho(programa, {});
  ::close(aberto);
  ASSERT_TRUE(p.ok());
  // A real, bounded wait for the report, which the helper writes on its own schedule.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(t / "ajudante.relato") && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string relato = teste::ler(t / "ajudante.relato");
  const std::string pid = std::to_string(p->pid());
  EXPECT_NE(relato.find("sid " + pid + "\n"), std::string::npos) << relato;
  EXPECT_NE(relato.find("fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n"), std::string::npos)
      << relato;
  EXPECT_NE(relato.find("fds 0 1 2\n"), std::string::npos) << relato;
  EXPECT_NE(relato.find("argc 1\n"), std::string::npos) << relato;
  ASSERT_TRUE(p->terminar().ok());
  EXPECT_EQ(*p->aguardar(), (FimDoProcesso{true, SIGKILL}));
}

TEST(Filho, FalhasAoIniciar) {
  teste::PastaTemporaria t;
  auto ausente = iniciar_filho(t / "nada", {});
  ASSERT_FALSE(ausente.ok());
  EXPECT_EQ(ausente.erro().codigo_windows, codigo::kArquivoNaoEncontrado);
  // Written without execute permission, so starting it is refused.
  teste::gravar(t / "sem-permissao", "#!/bin/sh\n");
  auto negado = iniciar_filho(t / "sem-permissao", {});
  ASSERT_FALSE(negado.ok());
  EXPECT_EQ(negado.erro().codigo_windows, codigo::kAcessoNegado);
  // One injected failure for starting "sh", cleared right after so that later starts are not
  // affected.
  injetar_falha_filho(OpFilho::Iniciar, codigo::kEmUso, 1, "sh");
  auto injetada = iniciar_filho("/bin/sh", {"-c", "exit 0"});
  limpar_falhas_filho();
  ASSERT_FALSE(injetada.ok());
  EXPECT_EQ(injetada.erro().codigo_windows, codigo::kEmUso);
}

}  // namespace
}  // namespace lirno::plataforma
