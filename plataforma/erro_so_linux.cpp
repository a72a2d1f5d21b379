#include <cerrno>
#include <cstring>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

namespace {
struct Par {
  int errno_;
  std::uint32_t windows;
};
// Only errnos with a true Windows counterpart. EIO deliberately has none: on Linux
// errno 5 is an I/O error, and reading it as "access denied" would call it a file in use.
constexpr Par kTabela[] = {
    {ENOENT, 2},   {ENOTDIR, 3},     {EMFILE, 4},         {EACCES, 5},       {EPERM, 5},
    {EBADF, 6},    {ENOMEM, 8},      {EXDEV, 17},         {EROFS, 19},       {ETXTBSY, 32},
    {EBUSY, 32},   {EEXIST, 80},     {EINVAL, 87},        {EPIPE, 109},      {ENOSPC, 112},
    {EDQUOT, 112}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {ETIMEDOUT, 1460},
};

std::string mensagem_do_sistema(int e) {
  char buf[256];
  // GNU strerror_r returns the message, possibly not in buf.
  return ::strerror_r(e, buf, sizeof buf);
}
}  // namespace

std::string ErroSo::texto() const {
  if (codigo_windows == 0) return mensagem;
  return mensagem + " (os error " + std::to_string(codigo_windows) + ")";
}

std::uint32_t codigo_windows_de_errno(int e) {
  for (const Par& p : kTabela)
    if (p.errno_ == e) return p.windows;
  return 0;
}

ErroSo erro_de_errno(int e) { return {codigo_windows_de_errno(e), mensagem_do_sistema(e)}; }

ErroSo erro_de_codigo_windows(std::uint32_t codigo) {
  switch (codigo) {
    case 5: return {5, "Access is denied."};
    case 32:
      return {32,
              "The process cannot access the file because it is being used by another process."};
    case 33:
      return {33,
              "The process cannot access the file because another process has locked a portion of "
              "the file."};
    default: break;
  }
  for (const Par& p : kTabela)
    if (p.windows == codigo) return {codigo, mensagem_do_sistema(p.errno_)};
  return {codigo, "System error " + std::to_string(codigo) + "."};
}

ErroSo erro_descrito(std::string mensagem) { return {0, std::move(mensagem)}; }

}  // namespace lirno::plataforma
