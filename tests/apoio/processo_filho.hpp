// Child processes for the tests that need a second launcher process.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace lirno::teste {

// Runs `corpo` in a forked child, which ends with its return value and never returns
// into the test (no destructors run there, so the parent's temporary folder survives).
inline pid_t em_processo_filho(const std::function<int()>& corpo) {
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    int codigo = 99;
    try {
      codigo = corpo();
    } catch (...) {
    }
    ::_exit(codigo);
  }
  return pid;
}

// The child's exit code, or -1 when it did not exit normally.
inline int esperar_filho(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe used as a one-shot starting gate or signal between processes.
struct Cano {
  int fd[2] = {-1, -1};
  Cano() {
    if (::pipe(fd) != 0) std::abort();
  }
  ~Cano() {
    fechar_leitura();
    fechar_escrita();
  }
  void fechar_leitura() {
    if (fd[0] >= 0) ::close(fd[0]);
    fd[0] = -1;
  }
  void fechar_escrita() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
  bool escrever(char c) { return ::write(fd[1], &c, 1) == 1; }
  // One byte, or 0 at end of file.
  char ler() {
    char c = 0;
    return ::read(fd[0], &c, 1) == 1 ? c : '\0';
  }
  // One byte, or 0 at end of file or once `limite` has passed without one (a bound for
  // a child that waits for a word from a parent that might never come).
  char ler(std::chrono::milliseconds limite) {
    pollfd p{fd[0], POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, static_cast<int>(limite.count()))) < 0 && errno == EINTR) {
    }
    return n == 1 ? ler() : '\0';
  }
};

// Kills a child inside a chosen step of its work, whatever the machine's speed. The child
// writes one byte on `cano` when it starts and one after each step it completes. This
// waits for the start and `passos` step reports, then kills the child `fracao` (0 to 1) of
// one step's time later: the mean time of the steps just reported, or `passo` when none
// was waited for; `passo` becomes the time measured. False when the pipe closed before
// the reports came (the child ended by itself and is not killed).
inline bool matar_durante_passo(pid_t filho, Cano& cano, unsigned passos, double fracao,
                                std::chrono::nanoseconds& passo) {
  if (cano.ler() == '\0') return false;
  const auto inicio = std::chrono::steady_clock::now();
  for (unsigned i = 0; i < passos; ++i)
    if (cano.ler() == '\0') return false;
  if (passos > 0) passo = (std::chrono::steady_clock::now() - inicio) / passos;
  std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::nano>(static_cast<double>(passo.count()) * fracao)));
  ::kill(filho, SIGKILL);
  return true;
}

}  // namespace lirno::teste
