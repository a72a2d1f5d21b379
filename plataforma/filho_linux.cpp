// Child processes on Linux: posix_spawn into a new session, exit queries by waitpid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "plataforma/filho.hpp"
#include "plataforma/injecao.hpp"

// The calling process's environment as it is at each start, so a child also sees variables set
// after launch.
extern char** environ;

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// Failures injected for starts and kills, matched against the program's path and shared by every
// handle in the process.
InjecaoDeFalhas<OpFilho> g_falhas;

// The part before the first '='; an entry without '=' is its whole text.
std::string_view nome_da_variavel(std::string_view entrada) {
  return entrada.substr(0, entrada.find('='));
}

// The caller's environment with the edits, as "NAME=value" texts.
std::vector<std::string> ambiente_editado(const OpcoesFilho& opcoes) {
  std::vector<std::string> r;
  // An inherited entry is dropped when its name is listed for removal or is about to be set, so a
  // set name appears once, where its pair places it.
  auto sai = [&](std::string_view nome) {
    for (const std::string& s : opcoes.sem_variaveis)
      if (s == nome) return true;
    for (const auto& [n, _] : opcoes.variaveis)
      if (n == nome) return true;
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!sai(nome_da_variavel(*e))) r.emplace_back(*e);
  // Later pairs win: the pairs A=1 then A=2 erase A=1 before appending A=2, leaving a single A=2
  // at the end.
  for (const auto& [nome, valor] : opcoes.variaveis) {
    std::erase_if(r, [&](const std::string& s) { return nome_da_variavel(s) == nome; });
    r.push_back(nome + "=" + valor);
  }
  return r;
}

// A process ended by a signal reports the signal number with por_sinal set; otherwise codigo is
// the exit status's low byte.
FimDoProcesso fim_de(int estado) {
  if (WIFSIGNALED(estado)) return {true, static_cast<std::uint32_t>(WTERMSIG(estado))};
  return {false, static_cast<std::uint32_t>(WEXITSTATUS(estado))};
}

// RAII for the spawn attribute and file-action objects.
struct Preparo {
  posix_spawnattr_t atributos;
  posix_spawn_file_actions_t acoes;
  Preparo() {
    posix_spawnattr_init(&atributos);
    posix_spawn_file_actions_init(&acoes);
  }
  ~Preparo() {
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
  }
  Preparo(const Preparo&) = delete;
  Preparo& operator=(const Preparo&) = delete;
};

}  // namespace

void injetar_falha_filho(OpFilho op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_filho() { g_falhas.limpar(); }

ProcessoFilho::~ProcessoFilho() {
  // Reaps only a program that has ended already, since WNOHANG keeps the destructor from blocking;
  // a moved-from handle has pid -1 and is skipped.
  if (pid_ > 0 && !fim_) {
    int estado = 0;
    (void)::waitpid(pid_, &estado, WNOHANG);
  }
}

ResultadoSo<std::optional<FimDoProcesso>> ProcessoFilho::consultar() {
  if (fim_) return fim_;
  int estado = 0;
  pid_t r;
  // Retries when a signal interrupts waitpid; 0 means still running, and the end is cached in fim_
  // because the pid is reaped and cannot be asked again.
  do {
    r = ::waitpid(pid_, &estado, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return erro_de_errno(errno);
  if (r == 0) return std::optional<FimDoProcesso>();
  fim_ = fim_de(estado);
  return fim_;
}

ResultadoSo<void> ProcessoFilho::terminar() {
  // The injection is checked first, so a test can make even a finished process fail to be ended.
  if (auto f = g_falhas.consumir(OpFilho::Terminar, programa_)) return *f;
  if (fim_) return {};
  // Race-free by pid: an unreaped child keeps its pid, so the signal cannot reach
  // another process.
  if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return erro_de_errno(errno);
  return {};
}

ResultadoSo<FimDoProcesso> ProcessoFilho::aguardar() {
  if (fim_) return *fim_;
  int estado = 0;
  pid_t r;
  do {
    // Blocks until the child ends, retrying on EINTR; the result is cached like consultar's.
    r = ::waitpid(pid_, &estado, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return erro_de_errno(errno);
  fim_ = fim_de(estado);
  return *fim_;
}

ResultadoSo<ProcessoFilho> iniciar_filho(const fs::path& programa,
                                         const std::vector<std::string>& argumentos,
                                         const OpcoesFilho& opcoes) {
  if (auto f = g_falhas.consumir(OpFilho::Iniciar, programa)) return *f;
  // An empty path fails as a missing file (code 2) before anything is built.
  if (programa.empty()) return erro_de_errno(ENOENT);
  std::vector<std::string> textos;
  textos.reserve(argumentos.size() + 1);
  textos.push_back(programa.string());
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<std::string> ambiente = ambiente_editado(opcoes);
  // argv and envp point into textos and ambiente, which are not changed after the pointers are
  // taken and outlive posix_spawn.
  std::vector<char*> argv;
  std::vector<char*> envp;
  for (std::string& t : textos) {
    // A NUL would silently cut the argument short.
    if (t.find('\0') != std::string::npos) return erro_de_errno(EINVAL);
    argv.push_back(t.data());
  }
  argv.push_back(nullptr);
  for (std::string& t : ambiente) {
    if (t.find('\0') != std::string::npos) return erro_de_errno(EINVAL);
    envp.push_back(t.data());
  }
  envp.push_back(nullptr);

  Preparo p;
  sigset_t todos;
  sigset_t nenhum;
  sigfillset(&todos);
  sigemptyset(&nenhum);
  // A new session detaches the child from the terminal; every signal back to default and an empty
  // mask keep the caller's ignored or blocked signals from reaching it.
  int e = posix_spawnattr_setflags(
      &p.atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (e == 0) e = posix_spawnattr_setsigdefault(&p.atributos, &todos);
  if (e == 0) e = posix_spawnattr_setsigmask(&p.atributos, &nenhum);
  // Descriptor 0 is opened on /dev/null and copied onto 1 and 2; a caller's `saida` then replaces
  // 1, and closing everything from 3 up leaves that pipe end only as standard output.
  if (e == 0) e = posix_spawn_file_actions_addopen(&p.acoes, 0, "/dev/null", O_RDWR, 0);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&p.acoes, 0, 1);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&p.acoes, 0, 2);
  if (e == 0 && opcoes.saida >= 0) e = posix_spawn_file_actions_adddup2(&p.acoes, opcoes.saida, 1);
  if (e == 0) e = posix_spawn_file_actions_addclosefrom_np(&p.acoes, 3);
  // A failing setup step reports the error number that call returned.
  if (e != 0) return erro_de_errno(e);
  pid_t pid = -1;
  // glibc reports a failed exec as posix_spawn's own result.
  e = ::posix_spawn(&pid, argv[0], &p.acoes, &p.atributos, argv.data(), envp.data());
  if (e != 0) return erro_de_errno(e);
  // The handle keeps the path so that injected Terminar failures can be matched against it.
  return ProcessoFilho(pid, programa);
}

}  // namespace lirno::plataforma
