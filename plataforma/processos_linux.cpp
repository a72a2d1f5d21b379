// Processes on Linux: detached starts, the in-use probe, the opener.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/injecao.hpp"
#include "plataforma/processos.hpp"
#include "plataforma/variaveis.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

InjecaoDeFalhas<OpProcesso> g_falhas;
std::mutex g_mutex;  // guards g_abridor
std::string g_abridor;

std::optional<ErroSo> falha_injetada(OpProcesso op, const fs::path& caminho) {
  return g_falhas.consumir(op, caminho);
}

// What the helper processes tell the caller through the status pipe.
enum TipoMensagem : std::int32_t { kPid = 1, kErrno = 2 };
struct Mensagem {
  std::int32_t tipo;
  std::int32_t valor;
};

// Async-signal-safe: runs between fork and exec.
void relatar(int fd, std::int32_t tipo, std::int32_t valor) {
  const Mensagem m{tipo, valor};
  while (::write(fd, &m, sizeof m) < 0 && errno == EINTR) {
  }
}

// Moves a descriptor to 3 or above, so that placing the standard streams on /dev/null
// cannot overwrite it when the launcher itself runs with a standard stream closed.
int acima_dos_padroes(int fd) {
  if (fd > 2) return fd;
  int novo = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int e = errno;
  ::close(fd);
  errno = e;
  return novo;
}

void fechar_de_ate(unsigned de, unsigned ate) {
  if (de > ate) return;
  if (::close_range(de, ate, 0) == 0) return;
  // Kernels without close_range: close one by one up to the descriptor limit.
  struct rlimit lim {};
  unsigned fim = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < fim)
    fim = static_cast<unsigned>(lim.rlim_cur);
  for (unsigned fd = de; fd < fim && fd <= ate; ++fd) ::close(static_cast<int>(fd));
}

// The grandchild: clean slate, then the program. Async-signal-safe only.
[[noreturn]] void executar(const char* programa, char* const* argv, int fd_nulo, int canal) {
  struct sigaction padrao {};
  padrao.sa_handler = SIG_DFL;
  sigemptyset(&padrao.sa_mask);
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &padrao, nullptr);
  sigset_t vazio;
  sigemptyset(&vazio);
  ::sigprocmask(SIG_SETMASK, &vazio, nullptr);

  if (::dup2(fd_nulo, 0) < 0 || ::dup2(fd_nulo, 1) < 0 || ::dup2(fd_nulo, 2) < 0) {
    relatar(canal, kErrno, errno);
    ::_exit(127);
  }
  // Everything inherited goes, except the status pipe, which closes itself on exec.
  const unsigned c = static_cast<unsigned>(canal);
  fechar_de_ate(3, c - 1);
  fechar_de_ate(c + 1, ~0u);
  ::execv(programa, argv);
  relatar(canal, kErrno, errno);
  ::_exit(127);
}

bool termina_em_exe(std::string_view nome) {
  if (nome.size() < 4) return false;
  std::string_view ext = nome.substr(nome.size() - 4);
  auto minuscula = [](char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  };
  return ext[0] == '.' && minuscula(ext[1]) == 'e' && minuscula(ext[2]) == 'x' &&
         minuscula(ext[3]) == 'e';
}

// Failures that say nothing about the folder, only that this process ran short: the
// walk cannot vouch for what it did not see.
bool sem_recursos(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM; }

enum class Leitura { Livre, EmUso };

// One folder of the in-use walk: its identity, to check the way back up, the length of
// its path in the walk's path text, and the subfolders still to visit.
struct Nivel {
  dev_t dispositivo;
  ino_t inode;
  std::size_t tamanho_caminho;
  std::vector<std::string> subpastas;
};

// Reads the open folder `fd` once: tests its files and gathers its subfolders into
// `nivel`. `caminho` is the folder's path, used only to match injected failures.
Leitura ler_pasta(int fd, const std::string& caminho, Nivel& nivel) {
  // fdopendir takes the descriptor it is given; the walk keeps `fd` to open subfolders.
  const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copia < 0) return sem_recursos(errno) ? Leitura::EmUso : Leitura::Livre;
  DIR* d = ::fdopendir(copia);
  if (!d) {
    const int e = errno;
    ::close(copia);
    return sem_recursos(e) ? Leitura::EmUso : Leitura::Livre;
  }
  Leitura r = Leitura::Livre;
  while (r == Leitura::Livre) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;  // the end, or an entry the listing could not deliver
    const std::string_view nome = e->d_name;
    if (nome == "." || nome == "..") continue;
    // The entry's whole path is built only for a test that injects failures.
    std::optional<fs::path> p;
    if (g_falhas.armada()) p = caminho + "/" + e->d_name;
    struct stat st {};
    if ((p && falha_injetada(OpProcesso::LerMetadados, *p)) ||
        ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      r = Leitura::EmUso;
      break;
    }
    if (S_ISLNK(st.st_mode)) continue;  // links are neither followed nor tested
    if (S_ISDIR(st.st_mode)) {
      nivel.subpastas.emplace_back(nome);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (!termina_em_exe(nome) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) continue;
    if (auto f = p ? falha_injetada(OpProcesso::AbrirParaEscrita, *p) : std::nullopt) {
      if (f->codigo_windows != codigo::kArquivoNaoEncontrado) r = Leitura::EmUso;
      continue;
    }
    int arq = ::openat(fd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (arq >= 0) {
      ::close(arq);
    } else if (errno != ENOENT) {
      r = Leitura::EmUso;
    }
  }
  ::closedir(d);
  // Visited from the back: reversed, the subfolders are walked in listing order.
  std::reverse(nivel.subpastas.begin(), nivel.subpastas.end());
  return r;
}

// Depth first without recursion: the stack holds, for each folder on the way down, the
// names of its subfolders still to visit, and only the current folder is open. Going down opens a
// subfolder from its parent, going back up opens ".." and checks that it is the folder left, so
// each folder costs two opens however deep it lies, and paths longer than the system's limit are
// never needed.
bool percorrer(int fd, const fs::path& pasta) {
  auto identificar = [](int f, Nivel& n) {
    struct stat st {};
    if (::fstat(f, &st) != 0) return false;
    n.dispositivo = st.st_dev;
    n.inode = st.st_ino;
    return true;
  };
  std::string caminho = pasta.string();
  std::vector<Nivel> pilha;
  pilha.push_back({0, 0, caminho.size(), {}});
  bool em_uso =
      !identificar(fd, pilha.back()) || ler_pasta(fd, caminho, pilha.back()) == Leitura::EmUso;
  while (!em_uso && !pilha.empty()) {
    Nivel& topo = pilha.back();
    if (topo.subpastas.empty()) {
      pilha.pop_back();
      if (pilha.empty()) break;
      const int pai = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = pai;
      Nivel visto{};
      // A folder moved away meanwhile leads elsewhere: the rest cannot be vouched for.
      if (fd < 0 || !identificar(fd, visto) || visto.dispositivo != pilha.back().dispositivo ||
          visto.inode != pilha.back().inode) {
        em_uso = true;
        break;
      }
      caminho.resize(pilha.back().tamanho_caminho);
      continue;
    }
    const std::string nome = std::move(topo.subpastas.back());
    topo.subpastas.pop_back();
    // The root is level 0, so the stack's size is the level of its subfolders.
    if (pilha.size() > kProfundidadeMaximaEmUso) {
      em_uso = true;
      break;
    }
    const int filho = ::openat(fd, nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (filho < 0) {
      // A subfolder that cannot be listed is not in use, as the folder itself would not be.
      if (sem_recursos(errno)) em_uso = true;
      continue;
    }
    ::close(fd);
    fd = filho;
    caminho += '/';
    caminho += nome;
    pilha.push_back({0, 0, caminho.size(), {}});
    em_uso =
        !identificar(fd, pilha.back()) || ler_pasta(fd, caminho, pilha.back()) == Leitura::EmUso;
  }
  if (fd >= 0) ::close(fd);
  return em_uso;
}

}  // namespace

void injetar_falha_processo(OpProcesso op, std::uint32_t codigo, unsigned vezes,
                            std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_processo() { g_falhas.limpar(); }

ResultadoSo<pid_t> iniciar_destacado(const fs::path& programa,
                                     const std::vector<std::string>& argumentos) {
  if (auto f = falha_injetada(OpProcesso::Iniciar, programa)) return *f;
  // Everything the children need is prepared here: after fork only
  // async-signal-safe calls are allowed.
  std::vector<std::string> textos;
  textos.reserve(argumentos.size() + 1);
  textos.push_back(programa.string());
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  if (textos[0].empty()) return erro_de_errno(ENOENT);
  std::vector<char*> argv;
  for (std::string& t : textos) {
    // A NUL would silently cut the argument short.
    if (t.find('\0') != std::string::npos) return erro_de_errno(EINVAL);
    argv.push_back(t.data());
  }
  argv.push_back(nullptr);

  int fd_nulo = acima_dos_padroes(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (fd_nulo < 0) return erro_de_errno(errno);
  int canal[2];
  if (::pipe2(canal, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(fd_nulo);
    return erro_de_errno(e);
  }
  canal[0] = acima_dos_padroes(canal[0]);
  canal[1] = acima_dos_padroes(canal[1]);
  if (canal[0] < 0 || canal[1] < 0) {
    int e = errno;
    for (int fd : {canal[0], canal[1], fd_nulo})
      if (fd >= 0) ::close(fd);
    return erro_de_errno(e);
  }

  // Double fork: the middle child starts the session and exits at once, so the
  // program is adopted by init and this process never has a child left to reap.
  const pid_t meio = ::fork();
  if (meio < 0) {
    int e = errno;
    ::close(canal[0]);
    ::close(canal[1]);
    ::close(fd_nulo);
    return erro_de_errno(e);
  }
  if (meio == 0) {
    ::close(canal[0]);
    if (::setsid() < 0) {
      relatar(canal[1], kErrno, errno);
      ::_exit(1);
    }
    // _Fork skips the atfork handlers, which are not safe in a child of a threaded process.
    const pid_t neto = ::_Fork();
    if (neto < 0) {
      relatar(canal[1], kErrno, errno);
      ::_exit(1);
    }
    if (neto == 0) executar(argv[0], argv.data(), fd_nulo, canal[1]);
    relatar(canal[1], kPid, neto);
    ::_exit(0);
  }

  ::close(canal[1]);
  ::close(fd_nulo);
  // The pipe reaches end of file once the program image is loaded (close-on-exec)
  // or the grandchild has reported why it could not be.
  std::string recebido;
  char buf[64];
  for (;;) {
    ssize_t n = ::read(canal[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    recebido.append(buf, static_cast<std::size_t>(n));
  }
  ::close(canal[0]);
  int estado = 0;
  while (::waitpid(meio, &estado, 0) < 0 && errno == EINTR) {
  }

  std::optional<pid_t> pid;
  std::optional<int> falha;
  for (std::size_t i = 0; i + sizeof(Mensagem) <= recebido.size(); i += sizeof(Mensagem)) {
    Mensagem m{};
    std::memcpy(&m, recebido.data() + i, sizeof m);
    if (m.tipo == kPid) pid = m.valor;
    if (m.tipo == kErrno && !falha) falha = m.valor;
  }
  if (falha) return erro_de_errno(*falha);
  if (!pid) return erro_descrito("o processo auxiliar terminou sem iniciar o programa");
  return *pid;
}

ResultadoSo<fs::path> localizar_programa(std::string_view nome) {
  if (nome.empty()) return erro_de_errno(ENOENT);
  if (nome.find('/') != std::string_view::npos) return fs::path(nome);
  // The search uses the environment the started program inherits: the process's own.
  std::string caminhos;
  if (const char* p = std::getenv("PATH")) {
    caminhos = p;
  } else {
    std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
    caminhos.resize(n);
    if (n > 0) {
      ::confstr(_CS_PATH, caminhos.data(), n);
      caminhos.resize(n - 1);
    }
  }
  int ultimo = ENOENT;
  std::string_view resto = caminhos;
  while (true) {
    const auto fim = resto.find(':');
    const std::string_view pasta = resto.substr(0, fim);
    // An empty entry would mean the working folder: never searched.
    if (!pasta.empty()) {
      fs::path candidato = fs::path(pasta) / nome;
      struct stat st {};
      if (::stat(candidato.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::access(candidato.c_str(), X_OK) == 0) return candidato;
        ultimo = EACCES;
      }
    }
    if (fim == std::string_view::npos) break;
    resto.remove_prefix(fim + 1);
  }
  return erro_de_errno(ultimo);
}

bool testar_pasta_em_uso(const fs::path& pasta) {
  int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sem_recursos(errno);
  return percorrer(fd, pasta);
}

std::vector<pid_t> processos_do_executavel(const fs::path& executavel) {
  std::vector<pid_t> r;
  char* c = ::realpath(executavel.c_str(), nullptr);
  if (!c) return r;
  const std::string alvo = c;
  std::free(c);
  DIR* d = ::opendir("/proc");
  if (!d) return r;
  while (dirent* e = ::readdir(d)) {
    const std::string_view nome = e->d_name;
    if (nome.empty() || nome.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string link = std::string("/proc/") + e->d_name + "/exe";
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
    if (n <= 0) continue;  // gone, a kernel thread, or not ours to read
    if (std::string_view(buf, static_cast<std::size_t>(n)) == alvo)
      r.push_back(static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10)));
  }
  ::closedir(d);
  return r;
}

std::string abridor() {
  {
    std::lock_guard trava(g_mutex);
    if (!g_abridor.empty()) return g_abridor;
  }
  if (auto v = ler_variavel("LIRNO_ABRIDOR"); v && !v->empty()) return *v;
  return "xdg-open";
}

void definir_abridor(std::string programa) {
  std::lock_guard trava(g_mutex);
  g_abridor = std::move(programa);
}

ResultadoSo<void> abrir_com_abridor(std::string_view alvo) {
  auto programa = localizar_programa(abridor());
  if (!programa.ok()) return programa.erro();
  auto r = iniciar_destacado(*programa, {std::string(alvo)});
  if (!r.ok()) return r.erro();
  return {};
}

}  // namespace lirno::plataforma
