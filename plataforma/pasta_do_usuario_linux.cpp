// The private temporary folder on Linux.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "plataforma/pasta_do_usuario.hpp"
#include "plataforma/variaveis.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is reported as itself and refused rather than followed. On success it
// returns the path unchanged.
ResultadoSo<fs::path> conferir_privada(const fs::path& pasta) {
  struct stat st {};
  if (::lstat(pasta.c_str(), &st) != 0) return erro_de_errno(errno);
  if (S_ISLNK(st.st_mode)) return erro_descrito(pasta.string() + " é um link");
  if (!S_ISDIR(st.st_mode)) return erro_de_errno(ENOTDIR);
  if (st.st_uid != ::geteuid()) return erro_descrito(pasta.string() + " pertence a outro usuário");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return erro_descrito(pasta.string() + " pode ser alterada por outros usuários");
  return pasta;
}

}  // namespace

ResultadoSo<fs::path> pasta_temporaria_do_usuario(const fs::path& base) {
  // A variable that is unset, empty, relative, or fails the privacy check is passed over silently
  // for the shared-base folder.
  if (auto x = ler_variavel("XDG_RUNTIME_DIR"); x && !x->empty() && (*x)[0] == '/') {
    if (auto r = conferir_privada(fs::path(*x)); r.ok()) return r;
  }
  const fs::path pasta = base / ("lirno-" + std::to_string(::geteuid()));
  // An existing folder counts as success, because the mode 0700 applies only on creation. The
  // check afterwards is what refuses a folder left by someone else.
  if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return erro_de_errno(errno);
  return conferir_privada(pasta);
}

ResultadoSo<fs::path> pasta_temporaria_do_usuario() { return pasta_temporaria_do_usuario("/tmp"); }

}  // namespace lirno::plataforma
