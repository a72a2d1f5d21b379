// Folder removal on Linux: openat, fstatat and unlinkat relative to folder descriptors,
// with O_NOFOLLOW wherever a folder is entered.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "plataforma/injecao.hpp"
#include "plataforma/remocao_de_pasta.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

InjecaoDeFalhas<OpRemocao> g_falhas;

struct Descritor {
  int fd;
  ~Descritor() {
    if (fd >= 0) ::close(fd);
  }
};

// The first failure of a removal; later ones are not kept.
struct Falhas {
  std::optional<ErroSo> primeira;
  void anotar(ErroSo e) {
    if (!primeira) primeira = std::move(e);
  }
  void anotar_errno() { anotar(erro_de_errno(errno)); }
};

void remover_entrada(int pai, const std::string& nome, const fs::path& caminho, Falhas& falhas);

// Removes everything inside the open folder `pasta` (whose path is `caminho`, for the
// injected failures only).
void esvaziar(int pasta, const fs::path& caminho, Falhas& falhas) {
  const int copia = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
  if (copia < 0) return falhas.anotar_errno();
  DIR* d = ::fdopendir(copia);
  if (!d) {
    falhas.anotar_errno();
    ::close(copia);
    return;
  }
  // The names first: the folder is not changed while it is being read.
  std::vector<std::string> nomes;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string nome = e->d_name;
    if (nome != "." && nome != "..") nomes.push_back(nome);
    errno = 0;
  }
  if (errno != 0) falhas.anotar_errno();
  ::closedir(d);
  for (const std::string& nome : nomes) remover_entrada(pasta, nome, caminho / nome, falhas);
}

void remover_entrada(int pai, const std::string& nome, const fs::path& caminho, Falhas& falhas) {
  if (auto f = g_falhas.consumir(OpRemocao::Entrada, caminho)) return falhas.anotar(*f);
  struct stat st {};
  if (::fstatat(pai, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) falhas.anotar_errno();
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    Descritor pasta{::openat(pai, nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (pasta.fd < 0) {
      // Replaced by a link or a file since it was examined: removed as what it is now.
      if (errno == ELOOP || errno == ENOTDIR) {
        if (::unlinkat(pai, nome.c_str(), 0) != 0 && errno != ENOENT) falhas.anotar_errno();
      } else if (errno != ENOENT) {
        falhas.anotar_errno();
      }
      return;
    }
    esvaziar(pasta.fd, caminho, falhas);
    if (::unlinkat(pai, nome.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) falhas.anotar_errno();
    return;
  }
  if (::unlinkat(pai, nome.c_str(), 0) != 0 && errno != ENOENT) falhas.anotar_errno();
}

}  // namespace

void injetar_falha_remocao(OpRemocao op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_remocao() { g_falhas.limpar(); }

ResultadoSo<void> remover_arvore(const fs::path& caminho) {
  fs::path alvo = caminho;
  if (!alvo.has_filename()) alvo = alvo.parent_path();
  const std::string nome = alvo.filename().string();
  if (nome.empty() || nome == "." || nome == "..") return erro_de_errno(EINVAL);
  const fs::path pai = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
  Descritor fd_pai{::open(pai.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fd_pai.fd < 0) return erro_de_errno(errno);
  struct stat st {};
  if (::fstatat(fd_pai.fd, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return erro_de_errno(errno);
  Falhas falhas;
  remover_entrada(fd_pai.fd, nome, alvo, falhas);
  if (falhas.primeira) return *falhas.primeira;
  return {};
}

ResultadoSo<void> remover_pasta_vazia(const fs::path& pasta) {
  if (auto f = g_falhas.consumir(OpRemocao::PastaVazia, pasta)) return *f;
  if (::rmdir(pasta.c_str()) != 0) return erro_de_errno(errno);
  return {};
}

}  // namespace lirno::plataforma
