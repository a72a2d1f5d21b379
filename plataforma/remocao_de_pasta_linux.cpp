// Folder removal on Linux through folder descriptors: openat with O_NOFOLLOW, unlinkat, and
// statx to tell a mount point. The walk holds two descriptors whatever the depth: it goes
// back up through "..", checked against the identity it noted on the way down.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/injecao.hpp"
#include "plataforma/remocao_de_pasta.hpp"

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

InjecaoDeFalhas<OpRemocao> g_falhas;

class Descritor {
 public:
  explicit Descritor(int fd = -1) : fd_(fd) {}
  ~Descritor() { fechar(); }
  Descritor(Descritor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Descritor& operator=(Descritor&& o) noexcept {
    if (this != &o) {
      fechar();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return fd_; }

 private:
  void fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

struct Identidade {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identidade&) const = default;
};

// One name as its folder holds it, never followed.
struct Entrada {
  mode_t modo = 0;
  Identidade id;
  bool raiz_de_montagem = false;
};

ResultadoSo<Entrada> examinar(int pasta, const char* nome) {
  struct statx sx {};
  if (::statx(pasta, nome, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &sx) != 0)
    return erro_de_errno(errno);
  Entrada e;
  e.modo = sx.stx_mode;
  e.id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  e.raiz_de_montagem = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                       (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return e;
}

ResultadoSo<Identidade> identidade(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return erro_de_errno(errno);
  return Identidade{st.st_dev, st.st_ino};
}

// Opens a folder the walk is about to enter: a real folder of the tree's own file system,
// not a mount point, and still the entry that was examined (not swapped meanwhile).
ResultadoSo<Descritor> entrar(int pasta, const char* nome, const Entrada& e, dev_t dispositivo) {
  if (S_ISLNK(e.modo)) return erro_de_codigo_windows(codigo::kArquivoInacessivel);
  if (!S_ISDIR(e.modo)) return erro_de_errno(ENOTDIR);
  if (e.id.dev != dispositivo || e.raiz_de_montagem) return erro_de_errno(EXDEV);
  Descritor fd(::openat(pasta, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP) return erro_de_codigo_windows(codigo::kArquivoInacessivel);
    return erro_de_errno(errno);
  }
  auto id = identidade(fd.get());
  if (!id.ok()) return id.erro();
  if (!(*id == e.id)) return erro_de_errno(ESTALE);
  return fd;
}

// An entry already gone counts as removed.
ResultadoSo<void> desligar(int pasta, const std::string& nome, const fs::path& caminho, int flags) {
  if (auto f = g_falhas.consumir(OpRemocao::Entrada, caminho)) return *f;
  if (::unlinkat(pasta, nome.c_str(), flags) != 0 && errno != ENOENT) return erro_de_errno(errno);
  return {};
}

// The next entry of the open folder, "." and ".." skipped; none at the end.
ResultadoSo<std::optional<std::string>> proximo(DIR* d) {
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      if (errno != 0) return erro_de_errno(errno);
      return std::optional<std::string>();
    }
    const std::string_view nome = e->d_name;
    if (nome != "." && nome != "..") return std::optional<std::string>(std::string(nome));
  }
}

// The failures of one removal: the first is the answer, and under AoFalhar::Parar it ends
// the walk.
class Falhas {
 public:
  explicit Falhas(AoFalhar ao_falhar) : parar_(ao_falhar == AoFalhar::Parar) {}
  // True when the walk must stop here.
  bool anotar(const ErroSo& e) {
    if (!primeira_) primeira_ = e;
    return parar_;
  }
  ResultadoSo<void> resposta() const {
    if (primeira_) return *primeira_;
    return {};
  }

 private:
  bool parar_;
  std::optional<ErroSo> primeira_;
};

enum class Passo : std::uint8_t { Descer, Subir, Parar };

// Reads the open folder `pasta` (at `caminho`) from its start, removing the files and links
// it meets, up to the first folder to go into, which it opens into `filho`. Names in
// `deixados` failed before and are passed over; a new failure joins them unless the walk
// stops.
Passo percorrer(int pasta, const fs::path& caminho, dev_t dispositivo,
                std::set<std::string>& deixados, Falhas& falhas, Descritor& filho,
                std::string& nome_filho) {
  // Unlistable: nothing more can go from this folder, the walk goes on above it.
  const auto sem_lista = [&](const ErroSo& e) {
    return falhas.anotar(e) ? Passo::Parar : Passo::Subir;
  };
  const int copia = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
  if (copia < 0) return sem_lista(erro_de_errno(errno));
  DIR* d = ::fdopendir(copia);
  if (!d) {
    const int e = errno;
    ::close(copia);
    return sem_lista(erro_de_errno(e));
  }
  struct Fechar {
    DIR* d;
    ~Fechar() { ::closedir(d); }
  } fechar{d};
  // The copy shares the folder's offset with every earlier listing of it.
  ::rewinddir(d);
  for (;;) {
    auto nome = proximo(d);
    if (!nome.ok()) return sem_lista(nome.erro());
    if (!*nome) return Passo::Subir;
    if (deixados.count(**nome)) continue;
    const auto falhou = [&](const ErroSo& e) {
      if (falhas.anotar(e)) return true;
      deixados.insert(**nome);
      return false;
    };
    auto e = examinar(pasta, (*nome)->c_str());
    if (!e.ok()) {
      if (e.erro().codigo_windows == codigo::kArquivoNaoEncontrado) continue;
      if (falhou(e.erro())) return Passo::Parar;
      continue;
    }
    if (S_ISDIR(e->modo)) {
      auto fd = entrar(pasta, (*nome)->c_str(), *e, dispositivo);
      if (!fd.ok()) {
        if (falhou(fd.erro())) return Passo::Parar;
        continue;
      }
      filho = std::move(*fd);
      nome_filho = std::move(**nome);
      return Passo::Descer;
    }
    if (auto r = desligar(pasta, **nome, caminho / **nome, 0); !r.ok() && falhou(r.erro()))
      return Passo::Parar;
  }
}

// Empties the open folder `topo` (at `caminho_topo`), depth first. True when the walk
// stopped before doing all it could.
bool esvaziar(Descritor topo, const fs::path& caminho_topo, dev_t dispositivo, Falhas& falhas) {
  struct Nivel {
    std::string nome;                // of the folder entered, in its parent
    Identidade pai;                  // the identity of that parent
    std::set<std::string> deixados;  // what stays in that parent
  };
  std::vector<Nivel> pilha;
  Descritor atual = std::move(topo);
  fs::path caminho = caminho_topo;
  std::set<std::string> deixados;
  // Lost its place in the tree: the walk ends whatever `ao_falhar` says.
  const auto perdido = [&](const ErroSo& e) {
    falhas.anotar(e);
    return true;
  };
  for (;;) {
    Descritor filho;
    std::string nome_filho;
    const Passo passo =
        percorrer(atual.get(), caminho, dispositivo, deixados, falhas, filho, nome_filho);
    if (passo == Passo::Parar) return true;
    if (passo == Passo::Descer) {
      auto id = identidade(atual.get());
      if (!id.ok()) return perdido(id.erro());
      caminho /= nome_filho;
      pilha.push_back({std::move(nome_filho), *id, std::move(deixados)});
      deixados.clear();
      atual = std::move(filho);
      continue;
    }
    // This folder is done: back to its parent, which removes it.
    if (pilha.empty()) return false;
    Descritor pai(::openat(atual.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (pai.get() < 0) return perdido(erro_de_errno(errno));
    auto id = identidade(pai.get());
    if (!id.ok()) return perdido(id.erro());
    // Moved elsewhere while the walk was inside: never remove from an unknown folder.
    if (!(*id == pilha.back().pai)) return perdido(erro_de_errno(ESTALE));
    Nivel nivel = std::move(pilha.back());
    pilha.pop_back();
    deixados = std::move(nivel.deixados);
    if (auto r = desligar(pai.get(), nivel.nome, caminho, AT_REMOVEDIR); !r.ok()) {
      if (falhas.anotar(r.erro())) return true;
      deixados.insert(nivel.nome);
    }
    atual = std::move(pai);
    caminho = caminho.parent_path();
  }
}

}  // namespace

void injetar_falha_remocao(OpRemocao op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_remocao() { g_falhas.limpar(); }

ResultadoSo<void> remover_arvore(const fs::path& raiz, const fs::path& relativo,
                                 AoFalhar ao_falhar) {
  std::vector<std::string> partes;
  for (const fs::path& p : relativo) {
    const std::string parte = p.string();
    if (parte.empty()) continue;
    if (parte == "." || parte == ".." || parte == "/") return erro_de_errno(EINVAL);
    partes.push_back(parte);
  }
  if (partes.empty()) return erro_de_errno(EINVAL);

  Descritor pasta(::open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (pasta.get() < 0) return erro_de_errno(errno);
  auto id_raiz = identidade(pasta.get());
  if (!id_raiz.ok()) return id_raiz.erro();
  const dev_t dispositivo = id_raiz->dev;
  fs::path caminho = raiz;
  for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
    auto e = examinar(pasta.get(), partes[i].c_str());
    if (!e.ok()) return e.erro();
    auto fd = entrar(pasta.get(), partes[i].c_str(), *e, dispositivo);
    if (!fd.ok()) return fd.erro();
    pasta = std::move(*fd);
    caminho /= partes[i];
  }
  const std::string& ultimo = partes.back();
  caminho /= ultimo;
  auto e = examinar(pasta.get(), ultimo.c_str());
  if (!e.ok()) return e.erro();
  if (!S_ISDIR(e->modo)) return desligar(pasta.get(), ultimo, caminho, 0);
  auto fd = entrar(pasta.get(), ultimo.c_str(), *e, dispositivo);
  if (!fd.ok()) return fd.erro();
  Falhas falhas(ao_falhar);
  if (esvaziar(std::move(*fd), caminho, dispositivo, falhas)) return falhas.resposta();
  if (auto r = desligar(pasta.get(), ultimo, caminho, AT_REMOVEDIR); !r.ok())
    falhas.anotar(r.erro());
  return falhas.resposta();
}

ResultadoSo<void> remover_arvore(const fs::path& caminho, AoFalhar ao_falhar) {
  fs::path alvo = caminho;
  if (!alvo.has_filename()) alvo = alvo.parent_path();
  const fs::path nome = alvo.filename();
  if (nome.empty()) return erro_de_errno(EINVAL);
  return remover_arvore(alvo.has_parent_path() ? alvo.parent_path() : fs::path("."), nome,
                        ao_falhar);
}

ResultadoSo<void> remover_pasta_vazia(const fs::path& pasta) {
  if (auto f = g_falhas.consumir(OpRemocao::PastaVazia, pasta)) return *f;
  if (::rmdir(pasta.c_str()) != 0) return erro_de_errno(errno);
  return {};
}

}  // namespace lirno::plataforma
