// Linux backend of the unpacked-file seam.
//
// Durability. Flushing each file as it closes makes one thread wait for the disk file
// after file, and even a deferred fdatasync per file costs one disk cache flush per
// file (ext4 sends one for every call), about a millisecond each: seconds for a few
// thousand files. Instead each file's write-back starts (sync_file_range) as soon as its
// data is written, and at the end one syncfs writes whatever is left, commits the
// journal and flushes the disk cache once, for the data and the new names alike. syncfs
// also writes other programs' pending data on that file system, which is usually
// little. Its own return value does not say which file failed (and older kernels drop
// write-back errors there), so each finished file is then opened again and asked for its
// write-back result, which costs no disk access once its data is clean.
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

// Starts writing [inicio, inicio + tamanho) back (0: to the end). Only a hint: a
// failure shows again when the write-back result is asked for.
void iniciar_envio(int fd, std::uint64_t inicio, std::uint64_t tamanho) {
  ::sync_file_range(fd, static_cast<off64_t>(inicio), static_cast<off64_t>(tamanho),
                    SYNC_FILE_RANGE_WRITE);
}

}  // namespace

void injetar_falha_extracao(OpExtracao op, std::uint32_t codigo, unsigned vezes,
                            std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_extracao() { g_falhas.limpar(); }

GravacaoExtraida::~GravacaoExtraida() {
  if (atual_ >= 0) ::close(atual_);
}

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
  if (auto r = terminar_arquivo(); !r.ok()) return r;
  if (auto f = g_falhas.consumir(OpExtracao::CriarArquivo, caminho)) return *f;
  const mode_t m = modo == ModoExtraido::Executavel ? 0755 : 0644;
  const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m);
  if (fd < 0) return ultimo_errno();
  // The mode is the package's, whatever the umask.
  if (::fchmod(fd, m) != 0) {
    ErroSo e = ultimo_errno();
    ::close(fd);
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
    iniciar_envio(atual_, enviados_, escritos_ - enviados_);
    enviados_ = escritos_;
  }
  return {};
}

ResultadoSo<void> GravacaoExtraida::terminar_arquivo() {
  if (atual_ < 0) return {};
  if (escritos_ > enviados_) iniciar_envio(atual_, enviados_, 0);
  // Closed at once, so that descriptors stay few however many files a package holds.
  if (::close(std::exchange(atual_, -1)) != 0) return ultimo_errno();
  // An empty file has no data to check.
  if (escritos_ > 0) terminados_.push_back(std::move(caminho_atual_));
  return {};
}

ResultadoSo<void> GravacaoExtraida::concluir() {
  if (auto r = terminar_arquivo(); !r.ok()) return r;
  if (auto f = g_falhas.consumir(OpExtracao::Descarregar, pasta_)) return *f;
  const int pasta = ::open(pasta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pasta < 0) return ultimo_errno();
  const int r = ::syncfs(pasta);
  const int e = errno;
  ::close(pasta);
  if (r != 0) return erro_de_errno(e);
  for (const fs::path& caminho : terminados_) {
    if (auto f = g_falhas.consumir(OpExtracao::Descarregar, caminho)) return *f;
    // A new descriptor still sees a write-back failure that nobody has reported yet.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ultimo_errno();
    const int s = ::sync_file_range(
        fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    const int es = errno;
    ::close(fd);
    if (s != 0) return erro_de_errno(es);
  }
  terminados_.clear();
  return {};
}

}  // namespace lirno::plataforma
