// Tests: the tool ln-comando, run as a reviewer runs it, in a temporary profile.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "plataforma/chaves_registro.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/programa/execucao.hpp"

namespace lirno::teste {
namespace {

// Runs the tool with exactly the given environment; its standard output, line by line.
std::vector<std::string> rodar(const std::vector<std::string>& argumentos,
                               const std::map<std::string, std::string>& ambiente) {
  // The pipe is close-on-exec, so neither original end reaches the tool. Only the copy that dup2
  // places on descriptor 1 survives exec. That is why the read loop sees end-of-file once the tool
  // and its output end close.
  int cano[2];
  // A failed pipe becomes a single marker line instead of an exception, so the caller's EXPECT_EQ
  // fails and shows a readable value.
  if (::pipe2(cano, O_CLOEXEC) != 0) return {"(sem cano)"};
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // Standard input is /dev/null, so the tool can never wait for input. Standard error is inherited
  // and not captured here.
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acoes, cano[1], 1);
  // argv[0] is the tool's own path, followed by the test's arguments in their given order.
  std::vector<std::string> args{LIRNO_LN_COMANDO};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  std::vector<std::string> vars;
  // Only the given map forms the environment, and nothing from the test process is inherited.
  // std::map iterates in key order, so envp is the same on every run.
  for (const auto& [k, v] : ambiente) vars.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  // argv and envp point into args and vars, so those vectors must stay alive until posix_spawn has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int falha =
      ::posix_spawn(&pid, LIRNO_LN_COMANDO, &acoes, nullptr, argv.data(), envp.data());
  // The parent closes its write end right after spawning. If it kept it open, read would never
  // return 0 and the loop would run until the poll timeout.
  posix_spawn_file_actions_destroy(&acoes);
  ::close(cano[1]);
  // A spawn that failed has no child to reap, so the function returns a marker line without
  // calling waitpid.
  if (falha != 0) {
    ::close(cano[0]);
    return {"(não iniciou)"};
  }
  std::string saida;
  char buf[4096];
  // The loop reads until end-of-file. Each poll waits at most 30000 ms, so a tool that stays
  // silent for 30 s is killed instead of hanging the test.
  for (;;) {
    pollfd p{cano[0], POLLIN, 0};
    const int n = ::poll(&p, 1, 30000);
    // A poll interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    // n == 0 is the timeout and n < 0 is any other poll error. In both cases the child is killed
    // and the output read so far is kept.
    if (n <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t lidos = ::read(cano[0], buf, sizeof buf);
    if (lidos < 0 && errno == EINTR) continue;
    // A read of 0 means every write end is closed, which is the normal end. A read error also ends
    // the loop.
    if (lidos <= 0) break;
    saida.append(buf, static_cast<std::size_t>(lidos));
  }
  ::close(cano[0]);
  int status = 0;
  // The child is reaped only after its output is drained. Waiting first could deadlock with a tool
  // blocked on a full pipe.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<std::string> linhas;
  std::size_t de = 0;
  // This splits on '\n'. For example, "a\nb\n" gives "a" and "b", and the trailing newline adds no
  // empty line.
  for (std::size_t ate; (ate = saida.find('\n', de)) != std::string::npos; de = ate + 1)
    linhas.push_back(saida.substr(de, ate - de));
  // A last line without a newline is still kept, so "a\nb" also gives "a" and "b".
  if (de < saida.size()) linhas.push_back(saida.substr(de));
  // A nonzero exit or a death by signal appends a marker. Every expectation therefore also asserts
  // a clean exit; for example, a usage error with empty stdout yields just {"(código de saída)"}.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) linhas.push_back("(código de saída)");
  return linhas;
}

// Each test gets a fresh temporary folder, and that folder serves as the whole user profile and
// registry for the tool.
class LnComando : public ::testing::Test {
 protected:
  LnComando() {
    const auto r = pasta.caminho();
    // HOME and USERPROFILE both point at "perfil". LIRNO_REGISTRO points the tool at the registry
    // stored under the temporary folder.
    ambiente = {{"LOCALAPPDATA", (r / "local").string()},
                {"APPDATA", (r / "roaming").string()},
                {"USERPROFILE", (r / "perfil").string()},
                {"HOME", (r / "perfil").string()},
                {"LIRNO_REGISTRO", (r / "registro").string()}};
    // The Desktop shell folder is written into the same registry folder the tool will read. A
    // failure throws from the constructor, so no test runs on a half-built profile.
    plataforma::Registro registro(r / "registro");
    if (!registro
             .escrever_valor(plataforma::Colmeia::HKCU, plataforma::chave::kShellFolders, "Desktop",
                             plataforma::ValorRegistro::sz((r / "mesa").string()))
             .ok())
      throw std::runtime_error("registro");
  }
  std::vector<std::string> rodar(const std::vector<std::string>& args) {
    return teste::rodar(args, ambiente);
  }
  PastaTemporaria pasta;
  std::map<std::string, std::string> ambiente;
};

using V = std::vector<std::string>;

// With no service configured, the install command is rejected with code "nao-configurado" and an
// empty id list.
TEST_F(LnComando, ServicoNaoConfigurado) {
  EXPECT_EQ(rodar({"principal", "normal", "instalar", R"({"id":"lntarso","confirmou":[]})"}),
            V{R"(rejeita {"codigo":"nao-configurado","ids":[]})"});
}

TEST_F(LnComando, ModoJanelaDoDesinstaladorComTelaFixa) {
  // The expected folder comes from LOCALAPPDATA: <temp>/local/Lirno Launcher.
  EXPECT_EQ(rodar({"--tela", "confirmar", "principal", "desinstalar", "modo_janela"}),
            V{R"(resolve {"modo":"desinstalar","so":"windows","versao":"1.0.0","pasta":")" +
              (pasta.caminho() / "local" / "Lirno Launcher").string() +
              R"(","menu":"Lirno","tela":"confirmar"})"});
}

TEST_F(LnComando, InstalacaoComSeisEtapas) {
  EXPECT_EQ(rodar({"--instalacao", "ok", "principal", "instalar", "instalar_launcher"}),
            (V{R"(evento etapa {"etapa":"copiando","pct":8})",
               R"(evento etapa {"etapa":"copiando","pct":55})",
               R"(evento etapa {"etapa":"atalhos","pct":60})",
               R"(evento etapa {"etapa":"atalhos","pct":80})",
               R"(evento etapa {"etapa":"registro","pct":85})",
               R"(evento etapa {"etapa":"registro","pct":100})", "resolve null"}));
  // In another mode the task never runs.
  EXPECT_EQ(rodar({"--instalacao", "ok", "principal", "desinstalar", "instalar_launcher"}),
            V{R"(rejeita {"codigo":"sistema","ids":[]})"});
}

TEST_F(LnComando, ExcecaoRespondeSistemaEAProximaChamadaFunciona) {
  // One run makes two calls. With --fachada lanca, the first call throws inside the facade and is
  // answered "sistema"; the second call still resolves.
  const V r = rodar({"--fachada", "lanca", "principal", "normal", "instalar",
                     R"({"id":"lntarso","confirmou":[]})", "visao", R"({"atualizar":false})"});
  // ASSERT rather than EXPECT, so r[1] is never read past the end.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], R"(rejeita {"codigo":"sistema","ids":[]})");
  EXPECT_TRUE(r[1].starts_with(R"(resolve {"status":"sem-lista",)")) << r[1];
}

// Four pauses of 50 ms are far below the 15 s limit, so the release is printed before the door is
// asked to exit.
TEST_F(LnComando, BarreiraSeguraASaidaAteSerSolta) {
  EXPECT_EQ(rodar({"--barreira", "4", "principal", "normal", "sair_do_launcher"}),
            (V{"barreira segura", "barreira solta após 4 pausas", "porta sair 0", "resolve null"}));
  // Held beyond the exit's limit (15 s in 50 ms pauses), the exit goes ahead all the same.
  EXPECT_EQ(rodar({"--barreira", "1000", "principal", "normal", "sair_do_launcher"}),
            (V{"barreira segura", "porta sair 0", "resolve null"}));
}

// The first and second refusals come as plain text, not JSON. The third call shows that a plugin
// command resolves in the same run.
TEST_F(LnComando, RecusasEMini) {
  EXPECT_EQ(rodar({"principal", "normal", "mini_estado", "autoiniciar_definir", "{}",
                   "plugin:app|version"}),
            (V{"rejeita-texto Command mini_estado not allowed by ACL",
               "rejeita-texto invalid args `ativo` for command `autoiniciar_definir`: command "
               "autoiniciar_definir missing required key ativo",
               R"(resolve "0.1.0")"}));
  // "Fechar" while the update still runs does nothing; once the outcome is there it ends
  // the flow, and a flow started at launch ends the process.
  EXPECT_EQ(rodar({"--mini", "lntarso", "mini", "normal", "mini_fechar", "mini_estado"}),
            (V{"resolve null", R"(resolve {"nome":"lntarso","estagio":"esperando","fim":null})"}));
  // This time the flow already has its outcome, so the close first asks the shell to close the
  // mini window and then asks it to exit with code 0.
  EXPECT_EQ(rodar({"--mini", "lntarso:nao-fechou", "mini", "normal", "mini_fechar"}),
            (V{"porta fechar-mini", "porta sair 0", "resolve null"}));
}

// A token meant as arguments that does not parse is a usage error with the parser's message,
// never the name of a command to call.
TEST_F(LnComando, ArgumentosQueNaoLeemComoJsonSaoErroDeUso) {
  // The four bad tokens are an unclosed object, an unquoted key, an unclosed array and an unclosed
  // string.
  for (const std::string ruim : {R"({"atualizar":false)", "{atualizar:false}", "[1,", "\"aberta"}) {
    SCOPED_TRACE(ruim);
    const std::vector<std::string> args{"principal", "normal", "visao", ruim};
    EXPECT_EQ(rodar(args), V{"(código de saída)"}) << "nothing was called";
    // The same arguments run a second time through executar, because rodar sees only stdout. Exit
    // code 2 is the usage error, and its message goes to stderr.
    const Execucao e = executar(LIRNO_LN_COMANDO, args, ambiente);
    EXPECT_EQ(e.codigo, 2);
    EXPECT_TRUE(
        e.erro.starts_with("ln-comando: argumentos JSON inválidos: "
                           "[json.exception.parse_error.101] parse error at line 1"))
        << e.erro;
  }
}

}  // namespace
}  // namespace lirno::teste
