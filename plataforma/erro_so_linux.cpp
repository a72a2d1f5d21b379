// errno to Windows codes and the texts of operating-system failures.
#include <cerrno>
#include <cstring>

#include "plataforma/erro_so.hpp"

#include "plataforma/codigos_windows.hpp"

namespace lirno::plataforma {

namespace {
struct Par {
  int errno_;
  std::uint32_t windows;
};
// Only errnos with a true Windows counterpart. EIO deliberately has none: on Linux
// errno 5 is an I/O error, and reading it as "access denied" would call it a file in use.
using namespace codigo;
constexpr Par kTabela[] = {
    {ENOENT, kArquivoNaoEncontrado},
    {ENOTDIR, kCaminhoNaoEncontrado},
    {EMFILE, kMuitosArquivosAbertos},
    {EACCES, kAcessoNegado},
    {EPERM, kAcessoNegado},
    {EBADF, kIdentificadorInvalido},
    {ENOMEM, kSemMemoria},
    {EXDEV, kOutroDispositivo},
    {EROFS, kSomenteLeitura},
    {ETXTBSY, kEmUso},
    {EBUSY, kEmUso},
    {EEXIST, kArquivoExiste},
    {EINVAL, kParametroInvalido},
    {EPIPE, kCanoFechado},
    {ENOSPC, kDiscoCheio},
    {EDQUOT, kDiscoCheio},
    {ENOTEMPTY, kPastaNaoVazia},
    {ENAMETOOLONG, kNomeLongoDemais},
    {EFBIG, kArquivoGrandeDemais},
    {ETIMEDOUT, kTempoEsgotado},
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

ErroSo erro_de_codigo_windows(std::uint32_t numero) {
  switch (numero) {
    case codigo::kAcessoNegado: return {numero, "Access is denied."};
    case codigo::kEmUso:
      return {numero,
              "The process cannot access the file because it is being used by another process."};
    case codigo::kTrechoBloqueado:
      return {numero,
              "The process cannot access the file because another process has locked a portion of "
              "the file."};
    case codigo::kArquivoInacessivel: return {numero, "The file cannot be accessed by the system."};
    default: break;
  }
  for (const Par& p : kTabela)
    if (p.windows == numero) return {numero, mensagem_do_sistema(p.errno_)};
  return {numero, "System error " + std::to_string(numero) + "."};
}

ErroSo erro_descrito(std::string mensagem) { return {0, std::move(mensagem)}; }

}  // namespace lirno::plataforma
