// Advisory file locks on Linux: flock, whose locks belong to the open file description,
// and an extended attribute that marks a lock file as kept by a live holder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "plataforma/bloqueio.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::plataforma {

struct FabricaDeBloqueio {
  static BloqueioDeArquivo de(int fd) { return BloqueioDeArquivo(fd); }
};

namespace {

// The mark of a lock file whose holder keeps an flock on it. It lives on the file
// itself, so it goes with the file and never describes a later file of the same name.
constexpr const char* kMarca = "user.lirno.dono";
constexpr std::string_view kValorMarca = "flock";

int abrir(const std::filesystem::path& caminho, int flags) {
  int fd;
  do {
    fd = ::open(caminho.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// 0, or the errno (EWOULDBLOCK: held elsewhere, for a non-blocking operation).
int travar(int fd, int operacao) {
  while (::flock(fd, operacao) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

int operacao_de(ModoBloqueio modo) { return modo == ModoBloqueio::Exclusivo ? LOCK_EX : LOCK_SH; }

ErroSo erro_de_trava(int e) {
  return e == EWOULDBLOCK ? erro_de_codigo_windows(codigo::kTrechoBloqueado) : erro_de_errno(e);
}

bool arquivo_comum(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

BloqueioDeArquivo::~BloqueioDeArquivo() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the lock
}

ResultadoSo<BloqueioDeArquivo> bloquear_arquivo(const std::filesystem::path& caminho) {
  int fd = abrir(caminho, O_RDWR | O_CREAT);
  if (fd < 0) return erro_de_errno(errno);
  // flock locks belong to the open file description, so two opens in one process
  // exclude each other as two processes do.
  if (int e = travar(fd, LOCK_EX); e != 0) {
    ::close(fd);
    return erro_de_errno(e);
  }
  return FabricaDeBloqueio::de(fd);
}

ResultadoSo<BloqueioDeArquivo> tentar_bloquear_arquivo(const std::filesystem::path& caminho,
                                                       ModoBloqueio modo) {
  return bloquear_arquivo_ate(caminho, modo, std::chrono::milliseconds(0),
                              std::chrono::milliseconds(0));
}

ResultadoSo<BloqueioDeArquivo> bloquear_arquivo_ate(const std::filesystem::path& caminho,
                                                    ModoBloqueio modo,
                                                    std::chrono::milliseconds limite,
                                                    std::chrono::milliseconds passo) {
  int fd = abrir(caminho, O_RDWR | O_CREAT);
  if (fd < 0) return erro_de_errno(errno);
  // Counted pauses, and a deadline on the monotonic clock: a loaded machine oversleeps
  // every pause, and the wait must still end when its time is up.
  const auto prazo = agora_monotonico() + limite;
  std::chrono::milliseconds esperado(0);
  for (;;) {
    const int e = travar(fd, operacao_de(modo) | LOCK_NB);
    if (e == 0) return FabricaDeBloqueio::de(fd);
    if (e != EWOULDBLOCK || esperado >= limite || agora_monotonico() >= prazo) {
      ::close(fd);
      return erro_de_trava(e);
    }
    esperar(passo);
    esperado += passo;
  }
}

ResultadoSo<BloqueioDeArquivo> assumir_arquivo(const std::filesystem::path& caminho) {
  int fd = abrir(caminho, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return erro_de_errno(errno);
  if (!arquivo_comum(fd)) {
    ::close(fd);
    return erro_de_errno(EINVAL);
  }
  if (int e = travar(fd, LOCK_EX | LOCK_NB); e != 0) {
    ::close(fd);
    return erro_de_trava(e);
  }
  // Marked only once locked: a marked file is never without its holder's lock while
  // that holder lives. Without the mark others judge the file by its age alone.
  (void)::fsetxattr(fd, kMarca, kValorMarca.data(), kValorMarca.size(), 0);
  return FabricaDeBloqueio::de(fd);
}

DonoDoArquivo dono_do_arquivo(const std::filesystem::path& caminho) {
  // Non-blocking open: a FIFO put in the file's place must not hang the caller.
  int fd = abrir(caminho, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return DonoDoArquivo::Desconhecido;
  DonoDoArquivo r = DonoDoArquivo::Desconhecido;
  char valor[16];
  if (arquivo_comum(fd)) {
    const ssize_t n = ::fgetxattr(fd, kMarca, valor, sizeof valor);
    if (n >= 0 && std::string_view(valor, static_cast<std::size_t>(n)) == kValorMarca) {
      // A shared probe conflicts only with the holder's exclusive lock, not with
      // another probe.
      const int e = travar(fd, LOCK_SH | LOCK_NB);
      if (e == 0) r = DonoDoArquivo::Encerrado;
      if (e == EWOULDBLOCK) r = DonoDoArquivo::Vivo;
    }
  }
  ::close(fd);  // drops the probe's own lock
  return r;
}

}  // namespace lirno::plataforma
