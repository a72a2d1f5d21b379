// A small program the process tests start. Without arguments it writes a report on
// how it was started to "<argv[0]>.relato" and then sleeps until killed; with
// arguments it appends its whole argument vector to "<argv[0]>.chamadas" and exits.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the symlink's target with its returned length, since readlink adds no terminating NUL;
// answers "?" when the link can't be read.
std::string ligacao(const std::string& caminho) {
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink(caminho.c_str(), buf, PATH_MAX);
  return n < 0 ? std::string("?") : std::string(buf, static_cast<std::size_t>(n));
}

// Answers the text after "chave:" on the first line of /proc/self/status that starts with it,
// skipping spaces and tabs; empty when nothing follows, "?" when no line matches.
std::string linha_de_status(const std::string& chave) {
  std::ifstream f("/proc/self/status");
  std::string l;
  while (std::getline(f, l))
    if (l.rfind(chave + ":", 0) == 0) {
      auto p = l.find_first_not_of(" \t", chave.size() + 1);
      return p == std::string::npos ? std::string() : l.substr(p);
    }
  return "?";
}

void gravar_inteiro(const std::string& destino, const std::string& conteudo) {
  const std::string tmp = destino + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << conteudo;
  }
  ::rename(tmp.c_str(), destino.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string eu = argv[0];
  if (argc > 1) {
    std::string registro;
    // Each argument, argv[0] included, ends with a NUL, and a newline ends the call, so arguments
    // holding spaces stay separable.
    for (int i = 0; i < argc; ++i) {
      registro += argv[i];
      registro += '\0';
    }
    registro += '\n';
    // O_APPEND with a single write adds each call's record after earlier calls' records.
    int fd = ::open((eu + ".chamadas").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    bool ok =
        ::write(fd, registro.data(), registro.size()) == static_cast<ssize_t>(registro.size());
    ::close(fd);
    return ok ? 0 : 1;
  }

  std::ostringstream r;
  r << "pid " << ::getpid() << "\n";
  r << "ppid " << ::getppid() << "\n";
  r << "sid " << ::getsid(0) << "\n";
  r << "pgid " << ::getpgrp() << "\n";
  for (int fd = 0; fd < 3; ++fd)
    r << "fd" << fd << " " << ligacao("/proc/self/fd/" + std::to_string(fd)) << "\n";
  r << "fds";
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      std::string nome = e->d_name;
      // Skips the descriptor opendir itself holds, so the list shows only the descriptors the
      // process started with.
      if (nome == "." || nome == ".." || std::stoi(nome) == ::dirfd(d)) continue;
      r << " " << nome;
    }
    ::closedir(d);
  }
  r << "\n";
  r << "cwd " << ligacao("/proc/self/cwd") << "\n";
  r << "argc " << argc << "\n";
  r << "SigBlk " << linha_de_status("SigBlk") << "\n";
  r << "SigIgn " << linha_de_status("SigIgn") << "\n";
  gravar_inteiro(eu + ".relato", r.str());
  // pause returns after any handled signal, so the loop sleeps again until a signal ends the
  // process.
  for (;;) ::pause();
}
