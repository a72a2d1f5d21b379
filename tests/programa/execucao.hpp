// Runs a program the way a user or another program would, with exactly the environment
// given, and keeps what it wrote to standard error: the tests of the real launcher.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lirno::teste {

struct Execucao {
  int codigo = -1;   // the exit code; -1 when it did not exit by itself
  std::string erro;  // standard error
};

// Standard input and output on /dev/null; a run that outlives `limite` is killed, so that
// a program waiting for a user fails the test instead of hanging it.
inline Execucao executar(const std::filesystem::path& programa,
                         const std::vector<std::string>& argumentos,
                         const std::map<std::string, std::string>& ambiente,
                         std::chrono::milliseconds limite = std::chrono::seconds(30)) {
  Execucao r;
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&acoes, cano[1], 2);
  std::vector<std::string> args{programa.string()};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  std::vector<std::string> vars;
  for (const auto& [k, v] : ambiente) vars.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int falha =
      ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  ::close(cano[1]);
  if (falha != 0) {
    ::close(cano[0]);
    return r;
  }
  const auto prazo = std::chrono::steady_clock::now() + limite;
  auto restante = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, ms.count()));
  };
  char buf[4096];
  for (;;) {
    pollfd p{cano[0], POLLIN, 0};
    const int n = ::poll(&p, 1, restante());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the limit passed
    const ssize_t lidos = ::read(cano[0], buf, sizeof buf);
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos <= 0) break;
    r.erro.append(buf, static_cast<std::size_t>(lidos));
  }
  ::close(cano[0]);
  int status = 0;
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return r;
    if (restante() == 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return r;
    }
    ::usleep(2000);
  }
  if (WIFEXITED(status)) r.codigo = WEXITSTATUS(status);
  return r;
}

}  // namespace lirno::teste
