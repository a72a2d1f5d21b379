// Running lnkinfo on a link file and reading its "label : value" lines.
#include "tests/apoio/lnkinfo.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace lirno::teste {

std::optional<std::map<std::string, std::string>> ler_com_lnkinfo(
    const std::filesystem::path& link) {
  // The child sends its standard output into the pipe and exits with 127 if lnkinfo cannot be run,
  // which turns into nullopt below. The parent closes its write end so that read sees end of file,
  // and it reads everything before waiting, so a full pipe cannot block the child.
  int cano[2];
  if (::pipe(cano) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::dup2(cano[1], 1);
    ::close(cano[0]);
    ::close(cano[1]);
    ::execlp("lnkinfo", "lnkinfo", link.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(cano[1]);
  std::string saida;
  char buf[4096];
  for (ssize_t n; (n = ::read(cano[0], buf, sizeof buf)) > 0;)
    saida.append(buf, static_cast<std::size_t>(n));
  ::close(cano[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

  // "\tLocal path\t\t\t: /x/y" -> {"Local path", "/x/y"}
  std::map<std::string, std::string> campos;
  std::istringstream linhas(saida);
  // The label runs from the first non-tab character to the first ": ", with trailing tabs and
  // spaces trimmed. Lines without ": ", or where ": " comes before the first non-tab character,
  // are skipped. A repeated label keeps its last value.
  for (std::string linha; std::getline(linhas, linha);) {
    const auto dois_pontos = linha.find(": ");
    const auto inicio = linha.find_first_not_of('\t');
    if (dois_pontos == std::string::npos || inicio == std::string::npos || inicio > dois_pontos)
      continue;
    std::string rotulo = linha.substr(inicio, dois_pontos - inicio);
    rotulo.erase(rotulo.find_last_not_of("\t ") + 1);
    campos[rotulo] = linha.substr(dois_pontos + 2);
  }
  return campos;
}

}  // namespace lirno::teste
