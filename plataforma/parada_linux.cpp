// Stopping processes on Linux: candidates from /proc/PID/exe, each signalled through a
// pidfd after its executable was read again, so a pid reused meanwhile is never hit.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plataforma/monotonico.hpp"
#include "plataforma/parada.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// Direct system calls: this glibc's <sys/pidfd.h> lacks C linkage for C++.
int abrir_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
bool sinalizar(int pidfd, int sinal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, sinal, nullptr, 0) == 0;
}

// How long the stopped processes are given to end, so that their executables are free
// when the call returns. A killed process ends in moments; the limit only guards against
// one stuck in the kernel.
constexpr std::chrono::milliseconds kFimDosParados{2000};

// The path with its folder resolved as the system resolves /proc/PID/exe, even when the
// file itself is gone; as written when the folder cannot be resolved.
fs::path como_o_sistema_escreve(const fs::path& caminho) {
  const fs::path absoluto = caminho.lexically_normal();
  if (char* r = ::realpath(absoluto.parent_path().c_str(), nullptr)) {
    fs::path p = fs::path(r) / absoluto.filename();
    std::free(r);
    return p;
  }
  return absoluto;
}

fs::path pasta_como_o_sistema_escreve(const fs::path& pasta) {
  if (char* r = ::realpath(pasta.c_str(), nullptr)) {
    fs::path p(r);
    std::free(r);
    return p;
  }
  return pasta.lexically_normal();
}

// Signals every process but this one whose executable passes `alvo` (and whose pid passes
// `elegivel`, when given), then waits a moment for them to end.
void parar_se(const std::function<bool(const fs::path&)>& alvo, pid_t exceto,
              const std::function<bool(pid_t)>& elegivel = {}) {
  const pid_t eu = ::getpid();
  std::vector<int> parados;
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d)) {
      const std::string_view nome = e->d_name;
      if (nome.empty() || nome.find_first_not_of("0123456789") != std::string_view::npos) continue;
      const auto pid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
      if (pid == eu || pid == exceto) continue;
      auto exe = executavel_do_processo(pid);
      if (!exe || !alvo(*exe)) continue;
      if (elegivel && !elegivel(pid)) continue;
      const int fd = abrir_pidfd(pid);
      if (fd < 0) continue;  // ended meanwhile
      // The pidfd names one process for good; reading the path again now tells whether
      // that process is still the one that matched, and not a later one with its pid.
      auto de_novo = executavel_do_processo(pid);
      if (de_novo && alvo(*de_novo) && (!elegivel || elegivel(pid)) && sinalizar(fd, SIGKILL)) {
        parados.push_back(fd);
      } else {
        ::close(fd);
      }
    }
    ::closedir(d);
  }
  const auto prazo = agora_monotonico() + kFimDosParados;
  for (int fd : parados) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      const auto resta =
          std::chrono::duration_cast<std::chrono::milliseconds>(prazo - agora_monotonico());
      if (resta.count() <= 0) break;
      const int r = ::poll(&p, 1, static_cast<int>(resta.count()));
      if (r >= 0 || errno != EINTR) break;
    }
    ::close(fd);
  }
}

}  // namespace

std::optional<fs::path> executavel_do_processo(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  if (n <= 0) return std::nullopt;
  std::string_view caminho(buf, static_cast<std::size_t>(n));
  constexpr std::string_view kApagado = " (deleted)";
  if (caminho.ends_with(kApagado)) caminho.remove_suffix(kApagado.size());
  return fs::path(caminho);
}

void parar_executavel(const fs::path& executavel) {
  const fs::path alvo = como_o_sistema_escreve(executavel);
  parar_se([&](const fs::path& exe) { return exe == alvo; }, -1);
}

void parar_na_pasta(const fs::path& pasta, std::string_view prefixo, pid_t exceto) {
  const fs::path dono = pasta_como_o_sistema_escreve(pasta);
  parar_se(
      [&](const fs::path& exe) {
        return exe.parent_path() == dono && exe.filename().native().starts_with(prefixo);
      },
      exceto);
}

void parar_na_pasta_anteriores_a(const fs::path& pasta, std::string_view prefixo,
                                 pid_t referencia) {
  const auto inicio = inicio_do_processo(referencia);
  if (!inicio) return;
  const fs::path dono = pasta_como_o_sistema_escreve(pasta);
  parar_se(
      [&](const fs::path& exe) {
        return exe.parent_path() == dono && exe.filename().native().starts_with(prefixo);
      },
      referencia,
      [&](pid_t pid) {
        const auto i = inicio_do_processo(pid);
        return i && *i < *inicio;
      });
}

std::optional<unsigned long long> inicio_do_processo(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  if (!std::getline(f, linha)) return std::nullopt;
  // The name (field 2) may hold spaces and parentheses: fields are counted after its end.
  const auto fim_do_nome = linha.rfind(')');
  if (fim_do_nome == std::string::npos) return std::nullopt;
  std::istringstream resto(linha.substr(fim_do_nome + 1));
  std::string campo;
  // Field 22, starttime; the rest begins with field 3.
  for (int i = 3; i <= 22; ++i)
    if (!(resto >> campo)) return std::nullopt;
  if (campo.empty() || campo.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtoull(campo.c_str(), nullptr, 10);
}

pid_t pid_atual() { return ::getpid(); }

}  // namespace lirno::plataforma
