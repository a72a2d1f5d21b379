// The swap's file operations on Linux, with injected failures.
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "plataforma/arquivos_troca.hpp"
#include "plataforma/injecao.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// A table of its own, separate from the file seam's, so limpar_falhas leaves these failures in
// place.
InjecaoDeFalhas<OpArquivoTroca> g_falhas;

std::optional<ErroSo> falha_injetada(OpArquivoTroca op, const fs::path& caminho) {
  return g_falhas.consumir(op, caminho);
}

ErroSo ultimo_errno() { return erro_de_errno(errno); }

// Link is tested first; only an lstat result can carry it.
TipoEntrada tipo_de(mode_t modo) {
  if (S_ISLNK(modo)) return TipoEntrada::Link;
  if (S_ISDIR(modo)) return TipoEntrada::Pasta;
  if (S_ISREG(modo)) return TipoEntrada::Arquivo;
  return TipoEntrada::Outro;
}

// Closes a descriptor when dropped.
struct Descritor {
  // -1 means nothing to close. Callers set it before closing themselves, so they can report
  // close's error without a second close.
  int fd;
  ~Descritor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void injetar_falha_troca(OpArquivoTroca op, std::uint32_t codigo, unsigned vezes,
                         std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_troca() { g_falhas.limpar(); }

ResultadoSo<Metadados> ler_metadados(const fs::path& caminho, Ligacoes ligacoes) {
  if (auto f = falha_injetada(OpArquivoTroca::LerMetadados, caminho)) return *f;
  struct stat st {};
  const int r =
      ligacoes == Ligacoes::Seguir ? ::stat(caminho.c_str(), &st) : ::lstat(caminho.c_str(), &st);
  if (r != 0) return ultimo_errno();
  // With NaoSeguir the size is the link's own. The 07777 mask keeps the permission, setuid, setgid
  // and sticky bits and drops the file type.
  return Metadados{tipo_de(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::uint32_t>(st.st_mode & 07777)};
}

ResultadoSo<void> criar_uma_pasta(const fs::path& pasta) {
  if (auto f = falha_injetada(OpArquivoTroca::CriarPasta, pasta)) return *f;
  // Only one level; a missing parent gives ENOENT, and a taken name EEXIST. 0755 is further
  // narrowed by the umask.
  if (::mkdir(pasta.c_str(), 0755) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<std::vector<std::string>> listar_pasta(const fs::path& pasta) {
  if (auto f = falha_injetada(OpArquivoTroca::Listar, pasta)) return *f;
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return ultimo_errno();
  std::vector<std::string> nomes;
  for (;;) {
    // readdir returns null both at the end and on an error, so only a nonzero errno tells them
    // apart.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    const std::string_view nome = e->d_name;
    if (nome != "." && nome != "..") nomes.emplace_back(nome);
  }
  // Saved before closedir can change errno.
  const int e = errno;
  ::closedir(d);
  if (e != 0) return erro_de_errno(e);
  return nomes;
}

ResultadoSo<void> definir_modo(const fs::path& caminho, std::uint32_t modo) {
  if (auto f = falha_injetada(OpArquivoTroca::DefinirModo, caminho)) return *f;
  if (::chmod(caminho.c_str(), static_cast<mode_t>(modo)) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> copiar_arquivo(const fs::path& origem, const fs::path& destino) {
  if (auto f = falha_injetada(OpArquivoTroca::Copiar, destino)) return *f;
  Descritor de{::open(origem.c_str(), O_RDONLY | O_CLOEXEC)};
  if (de.fd < 0) return ultimo_errno();
  struct stat st {};
  if (::fstat(de.fd, &st) != 0) return ultimo_errno();
  // An existing destination is truncated and rewritten. The 0644 used at creation is replaced by
  // the source's bits after the copy.
  Descritor para{::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (para.fd < 0) return ultimo_errno();
  for (;;) {
    // Each call copies up to 1 GiB from the source's current offset. A return of 0 means the
    // source is exhausted.
    const ssize_t n = ::sendfile(para.fd, de.fd, nullptr, 1 << 30);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_errno();
    }
    if (n == 0) break;
  }
  // fchmod acts on the opened destination itself, not on whatever the name leads to now.
  if (::fchmod(para.fd, st.st_mode & 07777) != 0) return ultimo_errno();
  // The Descritor is released first, so close's error can be returned without the destructor
  // closing again.
  const int fd = para.fd;
  para.fd = -1;
  if (::close(fd) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> criar_ligacao(const fs::path& existente, const fs::path& novo) {
  if (auto f = falha_injetada(OpArquivoTroca::Ligar, novo)) return *f;
  if (::link(existente.c_str(), novo.c_str()) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> anexar_ao_arquivo(const fs::path& caminho, std::string_view bytes) {
  if (auto f = falha_injetada(OpArquivoTroca::Anexar, caminho)) return *f;
  // O_APPEND puts every write at the current end of the file.
  Descritor d{::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
  if (d.fd < 0) return ultimo_errno();
  while (!bytes.empty()) {
    const ssize_t n = ::write(d.fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0) return ultimo_errno();
  return {};
}

ResultadoSo<void> remover_pasta_inteira(const fs::path& pasta) {
  // remove_all reads each entry without following it: a link inside is removed, never
  // what it points to.
  std::error_code ec;
  // A missing folder removes nothing and is not an error.
  fs::remove_all(pasta, ec);
  if (ec) return erro_de_errno(ec.value());
  return {};
}

bool mesmo_arquivo(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  // stat follows links. Either name missing or unreadable gives false.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // The same device and inode means the same file.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace lirno::plataforma
