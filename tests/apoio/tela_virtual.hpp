// A display of its own for the window tests: Xvfb started by the test itself on a free
// display number, and, when asked, a private session bus beside it. Both end with the
// object. Nothing here touches the machine's real display or bus.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lirno::teste {

class ProcessoAuxiliar {
 public:
  ProcessoAuxiliar() = default;
  ProcessoAuxiliar(const ProcessoAuxiliar&) = delete;
  ProcessoAuxiliar& operator=(const ProcessoAuxiliar&) = delete;
  ~ProcessoAuxiliar() { parar(); }

  // Starts the program with the arguments; `saida` (when not -1) becomes the child's
  // standard output.
  bool iniciar(const std::vector<std::string>& argumentos, int saida = -1) {
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    if (saida >= 0) {
      posix_spawn_file_actions_adddup2(&acoes, saida, 1);
    } else {
      posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copia = argumentos;
    std::vector<char*> argv;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = ::posix_spawnp(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) pid_ = -1;
    return pid_ > 0;
  }
  // Starts the program with its standard output on a pipe: answers the pipe's reading end,
  // non-blocking, for the caller to close, or -1 when it did not start.
  int iniciar_lendo(const std::vector<std::string>& argumentos) {
    int cano[2];
    if (::pipe2(cano, O_CLOEXEC) != 0) return -1;
    // The child's copy on its standard output is made without close-on-exec.
    const bool iniciou = iniciar(argumentos, cano[1]);
    ::close(cano[1]);
    if (!iniciou) {
      ::close(cano[0]);
      return -1;
    }
    ::fcntl(cano[0], F_SETFL, O_NONBLOCK);
    return cano[0];
  }
  void parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  // The process was reaped by the caller.
  void esquecer() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
};

// Reads one line (without its end) from the descriptor, waiting up to the limit.
inline std::string ler_linha(int fd, std::chrono::milliseconds limite) {
  std::string linha;
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return linha;
      linha += c;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR && errno != EAGAIN) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return linha;
}

class TelaVirtual {
 public:
  // The display name (":N"), empty when Xvfb did not start.
  const std::string& nome() const { return nome_; }

  bool iniciar() {
    int cano[2];
    if (::pipe2(cano, O_CLOEXEC) != 0) return false;
    // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    const int fd = ::dup(cano[1]);  // without O_CLOEXEC, so that the child keeps it
    const bool ok = xvfb_.iniciar({"Xvfb", "-displayfd", std::to_string(fd), "-screen", "0",
                                   "1280x800x24", "-nolisten", "tcp", "-noreset"});
    ::close(fd);
    ::close(cano[1]);
    if (ok) {
      const std::string numero = ler_linha(cano[0], std::chrono::seconds(20));
      if (!numero.empty()) nome_ = ":" + numero;
    }
    ::close(cano[0]);
    return !nome_.empty();
  }

  // A session bus of its own at `pasta`/bus; its address, empty when it did not start.
  std::string iniciar_barramento(const std::filesystem::path& pasta) {
    const std::string endereco = "unix:path=" + (pasta / "bus").string();
    if (!barramento_.iniciar(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + endereco}))
      return {};
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(pasta / "bus")) {
      if (std::chrono::steady_clock::now() > fim) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return endereco;
  }

 private:
  ProcessoAuxiliar xvfb_;
  ProcessoAuxiliar barramento_;
  std::string nome_;
};

}  // namespace lirno::teste
