// Single instance over a Unix socket. The lock file, not the socket, decides who is the
// primary: the kernel drops an flock when its process ends however it ends, so a dead
// primary never blocks the next start, and whoever holds the lock may remove a stale
// socket before listening. The folder is the user's private one; the peer's uid is still
// checked, since root can connect anywhere.
#include "plataforma/instancia_unica.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// The single byte the primary answers with once a message has decoded.
constexpr char kConfirmacao = 0x06;
// 20 attempts with 100 ms between them (19 pauses) give a starting primary about 1.9 s to begin
// listening.
constexpr int kTentativas = 20;
constexpr std::chrono::milliseconds kPausa{100};
// The primary allows 1 s per read; the sender allows 5 s for each send and for the
// acknowledgement.
constexpr int kPrazoLeituraPrimariaS = 1;
constexpr int kPrazoConfirmacaoS = 5;

// Little-endian, lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
void anexar_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// Reads only the first four bytes; every caller checks that at least four are there.
std::uint32_t ler_u32(std::string_view s) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
  return v;
}

// A path of sizeof(sun_path) bytes or more leaves no room for its NUL, so it is refused rather
// than cut short.
std::optional<sockaddr_un> endereco(const fs::path& pasta) {
  const std::string caminho = (pasta / kArquivoSocketInstancia).string();
  sockaddr_un a{};
  if (caminho.size() >= sizeof(a.sun_path)) return std::nullopt;
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, caminho.c_str(), caminho.size() + 1);
  return a;
}

// The timeouts apply to each single recv or send, not to the whole exchange; setsockopt failures
// are ignored.
void definir_prazos(int s, int segundos) {
  timeval t{};
  t.tv_sec = segundos;
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// Loops over short reads; a zero return (peer closed) or any error but EINTR, a timeout included,
// is failure.
bool ler_tudo(int s, char* destino, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(s, destino, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    destino += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that would end the process.
bool escrever_tudo(int s, const char* origem, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::send(s, origem, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    origem += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

// The count includes the folder; folder "/h" with argument "a" gives a body of 4 + (4+2) + (4+1) =
// 15 bytes, framed as 19. The cap is checked after each argument so an oversized list stops early.
std::optional<std::string> codificar_mensagem(const MensagemDeInstancia& m) {
  if (m.argumentos.size() + 1 > kTetoTextosDeInstancia) return std::nullopt;
  std::string corpo;
  anexar_u32(corpo, static_cast<std::uint32_t>(m.argumentos.size() + 1));
  auto anexar_texto = [&](const std::string& t) {
    anexar_u32(corpo, static_cast<std::uint32_t>(std::min<std::size_t>(t.size(), UINT32_MAX)));
    corpo += t;
  };
  anexar_texto(m.pasta);
  for (const auto& a : m.argumentos) {
    anexar_texto(a);
    if (corpo.size() > kTetoMensagemDeInstancia) return std::nullopt;
  }
  if (corpo.size() > kTetoMensagemDeInstancia) return std::nullopt;
  std::string r;
  anexar_u32(r, static_cast<std::uint32_t>(corpo.size()));
  return r + corpo;
}

// Rejects a count of zero or over 512, a length past the remaining bytes and leftover bytes after
// the last text; a count of at least 1 makes front() valid.
std::optional<MensagemDeInstancia> decodificar_corpo(std::string_view corpo) {
  if (corpo.size() < 4 || corpo.size() > kTetoMensagemDeInstancia) return std::nullopt;
  const std::uint32_t n = ler_u32(corpo);
  if (n < 1 || n > kTetoTextosDeInstancia) return std::nullopt;
  corpo.remove_prefix(4);
  std::vector<std::string> textos;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (corpo.size() < 4) return std::nullopt;
    const std::uint32_t t = ler_u32(corpo);
    corpo.remove_prefix(4);
    if (t > corpo.size()) return std::nullopt;
    textos.emplace_back(corpo.substr(0, t));
    corpo.remove_prefix(t);
  }
  if (!corpo.empty()) return std::nullopt;
  MensagemDeInstancia m;
  m.pasta = std::move(textos.front());
  m.argumentos.assign(std::make_move_iterator(textos.begin() + 1),
                      std::make_move_iterator(textos.end()));
  return m;
}

// No uid when the option fails or returns a structure of another size.
std::optional<uid_t> credencial_do_par(int socket) {
  ucred c{};
  socklen_t n = sizeof c;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || n != sizeof c)
    return std::nullopt;
  return c.uid;
}

InstanciaPrimaria::InstanciaPrimaria(BloqueioDeArquivo trava, int socket,
                                     LerCredencial ler_credencial)
    : trava_(std::move(trava)), socket_(socket), ler_credencial_(std::move(ler_credencial)) {}

InstanciaPrimaria::~InstanciaPrimaria() {
  if (socket_ >= 0) ::close(socket_);
}

ResultadoSo<std::unique_ptr<InstanciaPrimaria>> InstanciaPrimaria::tentar(const fs::path& pasta,
                                                                          LerCredencial ler) {
  // The lock decides first: a lock-violation code means another process holds it, answered with a
  // null pointer rather than an error.
  auto trava = tentar_bloquear_arquivo(pasta / kArquivoTravaInstancia);
  if (!trava) {
    if (trava.erro().codigo_windows == codigo::kTrechoBloqueado)
      return std::unique_ptr<InstanciaPrimaria>();
    return trava.erro();
  }
  const auto a = endereco(pasta);
  if (!a) return erro_descrito("the single-instance socket's path is too long");
  // We hold the lock: a socket file left there is a dead primary's.
  ::unlink(a->sun_path);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return erro_de_errno(errno);
  // chmod 0600 after bind leaves the socket file to its owner; errno is saved before close, which
  // may change it.
  if (::bind(s, reinterpret_cast<const sockaddr*>(&*a), sizeof *a) != 0 ||
      ::chmod(a->sun_path, 0600) != 0 || ::listen(s, 16) != 0) {
    const int e = errno;
    ::close(s);
    return erro_de_errno(e);
  }
  return std::unique_ptr<InstanciaPrimaria>(
      new InstanciaPrimaria(std::move(*trava), s, std::move(ler)));
}

// Transient accept errors (interrupts, aborted connections, descriptor or memory shortage) are
// retried and any other ends waiting for good; a connection that yields no message is closed and
// the next is awaited.
std::optional<MensagemDeInstancia> InstanciaPrimaria::aguardar() {
  for (;;) {
    const int c = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE ||
          errno == ENOBUFS || errno == ENOMEM || errno == EPROTO)
        continue;
      return std::nullopt;
    }
    auto m = atender(c);
    ::close(c);
    if (m) return m;
  }
}

std::optional<MensagemDeInstancia> InstanciaPrimaria::atender(int conexao) {
  const auto uid = ler_credencial_(conexao);
  // The peer's uid is checked before anything is read, so another user's connection is dropped
  // unread.
  if (!uid || *uid != ::getuid()) return std::nullopt;
  definir_prazos(conexao, kPrazoLeituraPrimariaS);
  char cabecalho[4];
  if (!ler_tudo(conexao, cabecalho, sizeof cabecalho)) return std::nullopt;
  const std::uint32_t n = ler_u32(std::string_view(cabecalho, sizeof cabecalho));
  // The claimed length is checked against the cap before allocating, so a header claiming
  // gigabytes allocates nothing.
  if (n > kTetoMensagemDeInstancia) return std::nullopt;
  std::string corpo(n, '\0');
  if (!ler_tudo(conexao, corpo.data(), n)) return std::nullopt;
  auto m = decodificar_corpo(corpo);
  if (!m) return std::nullopt;
  // The acknowledgement goes out only after the body decoded; if it cannot be sent the message is
  // dropped, so the sender never gives way for a message the primary discarded.
  if (!escrever_tudo(conexao, &kConfirmacao, 1)) return std::nullopt;
  return m;
}

Entrega entregar_a_primaria(const fs::path& pasta, const MensagemDeInstancia& mensagem) {
  const auto a = endereco(pasta);
  const auto bytes = codificar_mensagem(mensagem);
  // A socket path that is too long or a message over the caps means running alone at once, without
  // trying to connect.
  if (!a || !bytes) return Entrega::SemPrimaria;
  for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
    if (tentativa > 0) esperar(kPausa);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Entrega::SemPrimaria;
    // Connection errors other than those listed below end the attempts at once.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&*a), sizeof *a) != 0) {
      const int e = errno;
      ::close(s);
      // The primary holds the lock but may not listen yet.
      if (e == ENOENT || e == ECONNREFUSED || e == EAGAIN || e == EINTR) continue;
      return Entrega::SemPrimaria;
    }
    definir_prazos(s, kPrazoConfirmacaoS);
    char confirmacao = 0;
    // Delivered only when the whole frame was sent and the exact acknowledgement byte came back
    // within the deadlines; a closed connection or any other byte counts as no primary.
    const bool ok = escrever_tudo(s, bytes->data(), bytes->size()) &&
                    ler_tudo(s, &confirmacao, 1) && confirmacao == kConfirmacao;
    ::close(s);
    return ok ? Entrega::Entregue : Entrega::SemPrimaria;
  }
  // Every attempt found nothing listening.
  return Entrega::SemPrimaria;
}

}  // namespace lirno::plataforma
