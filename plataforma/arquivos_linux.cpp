// The file seam on Linux, with injected failures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/injecao.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::plataforma {

namespace {
// Process-wide table of injected failures for this seam. Each operation that calls falha_injetada
// checks it before touching the system, so a hit returns the injected error and the system call is
// never made.
InjecaoDeFalhas<OpArquivo> g_falhas;

std::optional<ErroSo> falha_injetada(OpArquivo op, const fs::path& caminho) {
  return g_falhas.consumir(op, caminho);
}

// Reads errno when called, so it must come right after the failing call, before anything else
// (such as close) can overwrite errno.
ErroSo ultimo_errno() { return erro_de_errno(errno); }
}  // namespace

void injetar_falha(OpArquivo op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas() { g_falhas.limpar(); }

unsigned falhas_consumidas() { return g_falhas.consumidas(); }

ArquivoNovo::~ArquivoNovo() {
  if (fd_ >= 0) ::close(fd_);
}

// write may take fewer bytes than asked: the loop drops what was written and writes the rest.
// EINTR retries without progress. Example: 10 bytes, write returns 6, so the next call gets the
// last 4.
ResultadoSo<void> ArquivoNovo::escrever(std::string_view bytes) {
  if (auto f = falha_injetada(OpArquivo::Escrever, caminho_)) return *f;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

ResultadoSo<void> ArquivoNovo::descarregar() {
  if (auto f = falha_injetada(OpArquivo::Descarregar, caminho_)) return *f;
  if (::fsync(fd_) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> ArquivoNovo::fechar() {
  // fd_ is cleared before close, so the destructor never closes the descriptor a second time, even
  // when close fails.
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<ArquivoNovo> criar_novo(const fs::path& caminho) {
  if (auto f = falha_injetada(OpArquivo::CriarNovo, caminho)) return *f;
  // O_EXCL makes the open fail when the name already exists, so this never opens or truncates an
  // existing file.
  int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ultimo_errno();
  return ArquivoNovo(fd, caminho);
}

ResultadoSo<void> renomear(const fs::path& origem, const fs::path& destino) {
  // The injected failure is matched against the destination, not the origin.
  if (auto f = falha_injetada(OpArquivo::Renomear, destino)) return *f;
  if (::rename(origem.c_str(), destino.c_str()) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> vincular(const fs::path& origem, const fs::path& destino) {
  // Shares the CriarNovo injection keyed by the destination, so a failure injected for creating
  // that path also hits a link made to it.
  if (auto f = falha_injetada(OpArquivo::CriarNovo, destino)) return *f;
  if (::link(origem.c_str(), destino.c_str()) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> descarregar_pasta(const fs::path& pasta) {
  // An empty path stands for the current folder.
  int fd = ::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ultimo_errno();
  int r = ::fsync(fd);
  // errno is saved before close, which could change it.
  int e = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; the data itself was flushed already.
  if (r != 0 && e != EINVAL && e != EROFS) return erro_de_errno(e);
  return {};
}

ResultadoSo<void> remover_arquivo(const fs::path& caminho) {
  if (auto f = falha_injetada(OpArquivo::Remover, caminho)) return *f;
  if (::unlink(caminho.c_str()) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<std::string> ler_arquivo(const fs::path& caminho, std::uint64_t teto) {
  if (auto f = falha_injetada(OpArquivo::Ler, caminho)) return *f;
  // O_NONBLOCK: opening a FIFO would wait for a writer (it is refused below, once open).
  int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    // O_NOFOLLOW's answer for a link in the last component.
    if (errno == ELOOP) return erro_de_codigo_windows(codigo::kArquivoInacessivel);
    return ultimo_errno();
  }
  struct Fechar {
    int fd;
    ~Fechar() { ::close(fd); }
  } fechar{fd};
  struct stat st {};
  // fstat on the open descriptor, not the path, so the checks apply to the very file that will be
  // read. A FIFO, device or folder is refused, and a size over teto fails with EFBIG before any
  // read.
  if (::fstat(fd, &st) != 0) return ultimo_errno();
  if (!S_ISREG(st.st_mode)) return erro_de_codigo_windows(codigo::kArquivoInacessivel);
  if (static_cast<std::uint64_t>(st.st_size) > teto) return erro_de_errno(EFBIG);
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking mode is restored so the reads below wait for data normally.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return ultimo_errno();
  try {
    std::string dados;
    // A reservation too large for memory throws bad_alloc, which is answered as ENOMEM.
    dados.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ultimo_errno();
      }
      // A read of 0 is the end of the file.
      if (n == 0) return dados;
      // The file may have grown since fstat.
      if (dados.size() + static_cast<std::size_t>(n) > teto) return erro_de_errno(EFBIG);
      dados.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return erro_de_errno(ENOMEM);
  }
}

ResultadoSo<void> escrever_arquivo(const fs::path& caminho, std::string_view bytes) {
  if (auto f = falha_injetada(OpArquivo::Escrever, caminho)) return *f;
  // O_TRUNC replaces any existing content. Nothing here calls fsync.
  int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ultimo_errno();
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // The error is captured before close can change errno.
      ErroSo e = ultimo_errno();
      ::close(fd);
      return e;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // A failing close is reported, since it can carry a write error.
  if (::close(fd) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> criar_pastas(const fs::path& pasta) {
  if (auto f = falha_injetada(OpArquivo::CriarPasta, pasta)) return *f;
  std::error_code ec;
  fs::create_directories(pasta, ec);
  // The error_code's value is passed on as an errno.
  if (ec) return erro_de_errno(ec.value());
  return {};
}

ResultadoSo<std::int64_t> ultima_escrita_ns(const fs::path& caminho) {
  struct stat st {};
  // stat follows links, unlike tipo_da_entrada below.
  if (::stat(caminho.c_str(), &st) != 0) return ultimo_errno();
  return nanossegundos(st.st_mtim);
}

ResultadoSo<TipoEntrada> tipo_da_entrada(const fs::path& caminho) {
  struct stat st {};
  // lstat, so a link is reported as Link and not as its target.
  if (::lstat(caminho.c_str(), &st) != 0) return ultimo_errno();
  if (S_ISLNK(st.st_mode)) return TipoEntrada::Link;
  if (S_ISDIR(st.st_mode)) return TipoEntrada::Pasta;
  if (S_ISREG(st.st_mode)) return TipoEntrada::Arquivo;
  return TipoEntrada::Outro;
}

ResultadoSo<fs::path> caminho_canonico(const fs::path& caminho) {
  // With a null buffer realpath allocates the result with malloc; it is copied into the path and
  // then freed.
  char* r = ::realpath(caminho.c_str(), nullptr);
  if (!r) return ultimo_errno();
  fs::path p(r);
  std::free(r);
  return p;
}

}  // namespace lirno::plataforma
