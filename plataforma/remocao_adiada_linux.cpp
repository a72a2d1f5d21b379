// The delayed self-removal on Linux: a double fork whose grandchild waits on a pidfd of
// this process. Only async-signal-safe calls run after the fork, since the launcher may
// have other threads by then; every descriptor but the three it needs is closed, so
// that no lock this process holds outlives it in the grandchild.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/remocao_adiada.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// Without pidfds (kernels before 5.3) the grandchild waits this long instead.
constexpr int kPausaSemPidfd = 3000;
// Descriptors are moved this high before the fork, clear of the three the grandchild uses.
constexpr int kDescritorAlto = 10;

class Descritor {
 public:
  explicit Descritor(int fd = -1) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }
  // Moves the descriptor to a number at least kDescritorAlto.
  bool elevar() {
    if (fd_ < 0 || fd_ >= kDescritorAlto) return true;
    const int novo = ::fcntl(fd_, F_DUPFD_CLOEXEC, kDescritorAlto);
    if (novo < 0) return false;
    ::close(fd_);
    fd_ = novo;
    return true;
  }

 private:
  int fd_;
};

void fechar_a_partir_de(int primeiro) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(primeiro), ~0U, 0U) == 0) return;
  const long maximo = ::sysconf(_SC_OPEN_MAX);
  for (long fd = primeiro; fd < (maximo > 0 && maximo < 65536 ? maximo : 65536); ++fd)
    ::close(static_cast<int>(fd));
}

[[noreturn]] void remover_no_neto(int pasta, int avo, int pidfd, const char* nome_arquivo,
                                  const char* nome_pasta, int limite_ms) {
  ::dup2(pasta, 0);
  ::dup2(avo, 1);
  if (pidfd >= 0) ::dup2(pidfd, 2);
  fechar_a_partir_de(pidfd >= 0 ? 3 : 2);
  if (pidfd >= 0) {
    pollfd p{2, POLLIN, 0};
    while (::poll(&p, 1, limite_ms) < 0 && errno == EINTR) {
    }
  } else {
    const int ms = limite_ms < kPausaSemPidfd ? limite_ms : kPausaSemPidfd;
    timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
  ::unlinkat(0, nome_arquivo, 0);
  ::unlinkat(1, nome_pasta, AT_REMOVEDIR);
  ::_exit(0);
}

}  // namespace

ResultadoSo<void> remover_ao_terminar(const fs::path& arquivo, std::chrono::milliseconds limite) {
  const fs::path pasta = arquivo.parent_path();
  const fs::path avo = pasta.parent_path();
  const std::string nome_arquivo = arquivo.filename().string();
  const std::string nome_pasta = pasta.filename().string();
  if (nome_arquivo.empty() || nome_pasta.empty() || nome_pasta == "." || nome_pasta == ".." ||
      avo.empty() || avo == pasta)
    return erro_de_codigo_windows(codigo::kParametroInvalido);

  Descritor fd_pasta(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd_pasta.get() < 0) return erro_de_errno(errno);
  Descritor fd_avo(::open(avo.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd_avo.get() < 0) return erro_de_errno(errno);
  // This process; a kernel without pidfds gets the fixed pause instead.
  Descritor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0U)));
  if (!fd_pasta.elevar() || !fd_avo.elevar() || !pidfd.elevar()) return erro_de_errno(errno);

  const auto ms = limite.count();
  const int limite_ms = ms < 0 ? 0 : (ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
  const pid_t filho = ::fork();
  if (filho < 0) return erro_de_errno(errno);
  if (filho == 0) {
    ::setsid();
    const pid_t neto = ::fork();
    if (neto != 0) ::_exit(neto < 0 ? 1 : 0);
    remover_no_neto(fd_pasta.get(), fd_avo.get(), pidfd.get(), nome_arquivo.c_str(),
                    nome_pasta.c_str(), limite_ms);
  }
  int status = 0;
  while (::waitpid(filho, &status, 0) < 0) {
    if (errno != EINTR) return erro_de_errno(errno);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return erro_descrito("fork falhou");
  return {};
}

}  // namespace lirno::plataforma
