// Linux backend of the unpacked-file seam: O_CREAT|O_EXCL|O_NOFOLLOW, exact modes (the
// umask would otherwise decide them), sync_file_range to start each file's write-back
// early and fdatasync at the end, so one thread keeps the disk busy while it unpacks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "plataforma/arquivos_extraidos.hpp"
#include "plataforma/injecao.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

InjecaoDeFalhas<OpExtracao> g_falhas;

constexpr mode_t kModoPasta = 0755;
// A large file's write-back starts in steps of this size while it is being written.
constexpr std::uint64_t kPassoDeEnvio = 8u << 20;

ErroSo ultimo_errno() { return erro_de_errno(errno); }

void fechar(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

void injetar_falha_extracao(OpExtracao op, std::uint32_t codigo, unsigned vezes, std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_extracao() { g_falhas.limpar(); }

GravacaoExtraida::~GravacaoExtraida() { fechar(atual_); }

ResultadoSo<void> GravacaoExtraida::criar_pasta(const fs::path& pasta) {
  if (auto f = g_falhas.consumir(OpExtracao::CriarPasta, pasta)) return *f;
  if (::mkdir(pasta.c_str(), kModoPasta) == 0) {
    if (::chmod(pasta.c_str(), kModoPasta) != 0) return ultimo_errno();
    return {};
  }
  const int e = errno;
  struct stat st {};
  if (e == EEXIST && ::lstat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return erro_de_errno(e);
}

ResultadoSo<void> GravacaoExtraida::criar_arquivo(const fs::path& caminho, ModoExtraido modo) {
  if (atual_ >= 0) {
    if (auto r = terminar_arquivo(); !r.ok()) return r;
  }
  if (auto f = g_falhas.consumir(OpExtracao::CriarArquivo, caminho)) return *f;
  const mode_t m = modo == ModoExtraido::Executavel ? 0755 : 0644;
  const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m);
  if (fd < 0) return ultimo_errno();
  if (::fchmod(fd, m) != 0) {
    ErroSo e = ultimo_errno();
    fechar(fd);
    return e;
  }
  atual_ = fd;
  caminho_atual_ = caminho;
  escritos_ = 0;
  enviados_ = 0;
  return {};
}

ResultadoSo<void> GravacaoExtraida::escrever(std::string_view bytes) {
  if (auto f = g_falhas.consumir(OpExtracao::Escrever, caminho_atual_)) return *f;
  while (!bytes.empty()) {
    const ssize_t n = ::write(atual_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ultimo_errno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    escritos_ += static_cast<std::uint64_t>(n);
  }
  if (escritos_ - enviados_ >= kPassoDeEnvio) {
    // Only a hint to start writing; a failure shows again at the final flush.
    ::sync_file_range(atual_, static_cast<off64_t>(enviados_),
                      static_cast<off64_t>(escritos_ - enviados_), SYNC_FILE_RANGE_WRITE);
    enviados_ = escritos_;
  }
  return {};
}

// Finished files are closed at once, so that descriptors stay few however many files a
// package holds, and opened again by name for the final flush. An empty file has no data
// to flush: it is left out, which spares the disk a cache flush per empty file.
ResultadoSo<void> GravacaoExtraida::terminar_arquivo() {
  if (atual_ < 0) return {};
  if (escritos_ > enviados_)
    ::sync_file_range(atual_, static_cast<off64_t>(enviados_), 0, SYNC_FILE_RANGE_WRITE);
  const int fd = std::exchange(atual_, -1);
  if (::close(fd) != 0) return ultimo_errno();
  if (escritos_ > 0) terminados_.push_back(std::move(caminho_atual_));
  return {};
}

ResultadoSo<void> GravacaoExtraida::concluir() {
  if (auto r = terminar_arquivo(); !r.ok()) return r;
  for (const fs::path& caminho : terminados_) {
    if (auto f = g_falhas.consumir(OpExtracao::Descarregar, caminho)) return *f;
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ultimo_errno();
    const int r = ::fdatasync(fd);
    const int e = errno;
    fechar(fd);
    if (r != 0) return erro_de_errno(e);
  }
  terminados_.clear();
  return {};
}

}  // namespace lirno::plataforma
