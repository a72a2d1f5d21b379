// Metadata, folder listings and small-file reads that never follow a link or block.
#include "plataforma/percurso.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

MetadadosDaEntrada de_stat(const struct stat& st) {
  MetadadosDaEntrada m;
  if (S_ISLNK(st.st_mode))
    m.tipo = TipoEntrada::Link;
  else if (S_ISDIR(st.st_mode))
    m.tipo = TipoEntrada::Pasta;
  else if (S_ISREG(st.st_mode))
    m.tipo = TipoEntrada::Arquivo;
  m.tamanho = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return m;
}

// Closes a descriptor on every path out of a function.
class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }
  int soltar() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

ErroSo nao_e_arquivo_regular() { return erro_de_errno(EINVAL); }

}  // namespace

ResultadoSo<MetadadosDaEntrada> metadados_sem_seguir(const fs::path& caminho) {
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) return erro_de_errno(errno);
  return de_stat(st);
}

ResultadoSo<std::vector<EntradaDePasta>> listar_entradas(const fs::path& pasta) {
  Descritor fd(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return erro_de_errno(errno);
  DIR* d = ::fdopendir(fd.get());
  if (!d) return erro_de_errno(errno);
  const int dfd = fd.soltar();  // owned by the DIR now
  std::vector<EntradaDePasta> entradas;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    EntradaDePasta entrada{e->d_name, std::nullopt};
    // Relative to the open folder, so a name swapped meanwhile is still never followed.
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) entrada.metadados = de_stat(st);
    entradas.push_back(std::move(entrada));
  }
  const int erro = errno;
  ::closedir(d);
  if (erro != 0) return erro_de_errno(erro);
  return entradas;
}

ResultadoSo<std::string> ler_arquivo_regular(const fs::path& caminho, std::size_t limite) {
  // Looked at first, so that a device is never opened at all.
  auto antes = metadados_sem_seguir(caminho);
  if (!antes.ok()) return antes.erro();
  if (antes->tipo != TipoEntrada::Arquivo || antes->tamanho > limite)
    return nao_e_arquivo_regular();
  // A name swapped for a link or a FIFO between the two looks fails here or below.
  Descritor fd(::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return erro_de_errno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return erro_de_errno(errno);
  if (!S_ISREG(st.st_mode)) return nao_e_arquivo_regular();
  std::string dados;
  char bloco[16384];
  // One byte past the limit is enough to tell a file that grew while being read.
  while (dados.size() <= limite) {
    const std::size_t falta = limite - dados.size() + 1;
    const ssize_t n = ::read(fd.get(), bloco, falta < sizeof bloco ? falta : sizeof bloco);
    if (n < 0) {
      if (errno == EINTR) continue;
      return erro_de_errno(errno);
    }
    if (n == 0) break;
    dados.append(bloco, static_cast<std::size_t>(n));
  }
  if (dados.size() > limite) return erro_de_errno(EFBIG);
  return dados;
}

}  // namespace lirno::plataforma
