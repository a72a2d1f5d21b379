// A TLS server on 127.0.0.1 for the download tests, with scripted misbehaviour.
#include "tests/apoio/servidor_tls.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

namespace lirno::teste {

namespace {

// Serial counter shared by every certificate in the process. It is atomic, so authorities used
// from several threads still get distinct serials.
std::atomic<long> proxima_serie{1};

// Writes the PEM to a memory BIO and copies it into the string before freeing the BIO, because
// `dados` points into the BIO's own buffer.
std::string para_pem(X509* certificado) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificado);
  char* dados = nullptr;
  const long n = BIO_get_mem_data(bio, &dados);
  std::string pem(dados, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

std::string para_pem(EVP_PKEY* chave) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
  char* dados = nullptr;
  const long n = BIO_get_mem_data(bio, &dados);
  std::string pem(dados, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

void acrescentar_extensao(X509* certificado, X509V3_CTX* contexto, int nid, const char* valor) {
  X509_EXTENSION* extensao = X509V3_EXT_conf_nid(nullptr, contexto, nid, valor);
  // An extension value the library rejects is skipped, and the certificate is still signed without
  // it.
  if (extensao == nullptr) return;
  X509_add_ext(certificado, extensao, -1);
  X509_EXTENSION_free(extensao);
}

// A certificate for `chave`, named `nome` (or `nome_completo` when given); signed by the
// issuer, or by itself when none.
X509* novo_certificado(EVP_PKEY* chave, const std::string& nome, X509* emissor,
                       EVP_PKEY* chave_emissor, bool autoridade,
                       const std::string& nomes_alternativos, long validade,
                       const X509_NAME* nome_completo = nullptr) {
  X509* x = X509_new();
  // Version value 2 means X.509 v3. notBefore is set one hour before now, and notAfter `validade`
  // seconds after now.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), proxima_serie++);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), validade);
  if (nome_completo != nullptr) {
    X509_set_subject_name(x, nome_completo);
  } else {
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(nome.c_str()), -1, -1, 0);
  }
  // With no issuer the certificate is self-signed: the issuer name, the key-identifier context and
  // the signing key all come from the certificate itself.
  X509_set_issuer_name(x, X509_get_subject_name(emissor != nullptr ? emissor : x));
  X509_set_pubkey(x, chave);
  X509V3_CTX contexto;
  X509V3_set_ctx_nodb(&contexto);
  X509V3_set_ctx(&contexto, emissor != nullptr ? emissor : x, x, nullptr, nullptr, 0);
  acrescentar_extensao(x, &contexto, NID_subject_key_identifier, "hash");
  acrescentar_extensao(x, &contexto, NID_authority_key_identifier, "keyid:always");
  // An authority certificate may sign certificates and CRLs. A leaf certificate is for server
  // authentication and carries the alternative names, e.g. "DNS:a,DNS:b".
  if (autoridade) {
    acrescentar_extensao(x, &contexto, NID_basic_constraints, "critical,CA:TRUE");
    acrescentar_extensao(x, &contexto, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    acrescentar_extensao(x, &contexto, NID_basic_constraints, "critical,CA:FALSE");
    acrescentar_extensao(x, &contexto, NID_key_usage, "critical,digitalSignature");
    acrescentar_extensao(x, &contexto, NID_ext_key_usage, "serverAuth");
    acrescentar_extensao(x, &contexto, NID_subject_alt_name, nomes_alternativos.c_str());
  }
  X509_sign(x, chave_emissor != nullptr ? chave_emissor : chave, EVP_sha256());
  return x;
}

const char* razao(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any code not listed still gets a reason phrase, so the status line is always well formed.
    default: return "Status";
  }
}

// Trims only spaces and tabs at both ends.
std::string aparado(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
  return std::string(texto);
}

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Takes the header block without its closing blank line. The request line splits at its first two
// spaces, so "GET /x HTTP/1.1" gives GET, /x and HTTP/1.1. Each later line with a colon becomes a
// trimmed name/value pair, and lines without a colon are skipped.
PedidoRecebido ler_pedido(std::string_view cabeca) {
  PedidoRecebido p;
  std::size_t fim_linha = cabeca.find("\r\n");
  const std::string_view linha = cabeca.substr(0, fim_linha);
  const std::size_t a = linha.find(' ');
  const std::size_t b = a == std::string_view::npos ? a : linha.find(' ', a + 1);
  p.metodo = std::string(linha.substr(0, a));
  if (a != std::string_view::npos) p.alvo = std::string(linha.substr(a + 1, b - a - 1));
  if (b != std::string_view::npos) p.versao = std::string(linha.substr(b + 1));
  while (fim_linha != std::string_view::npos) {
    const std::size_t inicio = fim_linha + 2;
    fim_linha = cabeca.find("\r\n", inicio);
    const std::string_view cabecalho = cabeca.substr(inicio, fim_linha - inicio);
    const std::size_t dois_pontos = cabecalho.find(':');
    if (dois_pontos == std::string_view::npos) continue;
    p.cabecalhos.emplace_back(aparado(cabecalho.substr(0, dois_pontos)),
                              aparado(cabecalho.substr(dois_pontos + 1)));
  }
  return p;
}

// Lowercase hex with no prefix, used for chunk sizes, e.g. 4096 gives "1000".
std::string hexadecimal(std::size_t n) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%zx", n);
  return texto;
}

}  // namespace

// Byte k of a generated body is always 'a' + k % 26, so a piece generated from any offset matches
// the whole. For example, inicio 27 and quantos 3 give "bcd".
std::string gerar_corpo(std::uint64_t inicio, std::size_t quantos) {
  std::string bytes(quantos, '\0');
  for (std::size_t i = 0; i < quantos; ++i) {
    bytes[i] = static_cast<char>('a' + (inicio + i) % 26);
  }
  return bytes;
}

// Matches names without regard to case and answers the first match. Later duplicates are not seen.
std::optional<std::string> PedidoRecebido::cabecalho(std::string_view nome) const {
  for (const auto& [chave, valor] : cabecalhos) {
    if (iguais_sem_caixa(chave, nome)) return valor;
  }
  return std::nullopt;
}

// ---- AutoridadeTeste

struct AutoridadeTeste::Chaves {
  EVP_PKEY* chave = nullptr;
  X509* certificado = nullptr;
  ~Chaves() {
    X509_free(certificado);
    EVP_PKEY_free(chave);
  }
};

// A fresh P-256 key and a self-signed authority certificate valid for `validade` seconds. The PEM
// is kept for clients to trust.
AutoridadeTeste::AutoridadeTeste(const std::string& nome, long validade)
    : chaves_(std::make_unique<Chaves>()), validade_(validade) {
  chaves_->chave = EVP_EC_gen("P-256");
  chaves_->certificado =
      novo_certificado(chaves_->chave, nome, nullptr, nullptr, true, {}, validade_);
  pem_ = para_pem(chaves_->certificado);
}

// Copies the subject name from the given certificate onto a new key, so the result has the same
// name but a different key and signature.
AutoridadeTeste::AutoridadeTeste(NomeDe origem) : chaves_(std::make_unique<Chaves>()) {
  BIO* bio = BIO_new_mem_buf(origem.pem.data(), static_cast<int>(origem.pem.size()));
  X509* modelo = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  chaves_->chave = EVP_EC_gen("P-256");
  chaves_->certificado =
      novo_certificado(chaves_->chave, {}, nullptr, nullptr, true, {}, validade_,
                       modelo != nullptr ? X509_get_subject_name(modelo) : nullptr);
  X509_free(modelo);
  pem_ = para_pem(chaves_->certificado);
}

std::unique_ptr<AutoridadeTeste> AutoridadeTeste::com_nome_de(const std::string& pem) {
  return std::unique_ptr<AutoridadeTeste>(new AutoridadeTeste(NomeDe{pem}));
}

AutoridadeTeste::~AutoridadeTeste() = default;

// Each call makes a new key and a leaf certificate whose alternative names list every host. The
// common name is the first host, or "sem-nome" when the list is empty. Both PEMs are returned, and
// the OpenSSL objects are freed.
ParPem AutoridadeTeste::emitir(const std::vector<std::string>& hosts) const {
  std::string nomes;
  for (const auto& host : hosts) {
    if (!nomes.empty()) nomes += ',';
    nomes += "DNS:" + host;
  }
  EVP_PKEY* chave = EVP_EC_gen("P-256");
  X509* certificado =
      novo_certificado(chave, hosts.empty() ? "sem-nome" : hosts.front(), chaves_->certificado,
                       chaves_->chave, false, nomes, validade_);
  ParPem par{para_pem(certificado), para_pem(chave)};
  X509_free(certificado);
  EVP_PKEY_free(chave);
  return par;
}

// ---- ServidorTls

struct ServidorTls::Tls {
  SSL_CTX* contexto = nullptr;
  ~Tls() { SSL_CTX_free(contexto); }
};

ServidorTls::ServidorTls(const ParPem& identidade, std::uint16_t porta)
    : tls_(std::make_unique<Tls>()) {
  // A client that hangs up mid-body must end a write with an error, not the test process.
  signal(SIGPIPE, SIG_IGN);

  tls_->contexto = SSL_CTX_new(TLS_server_method());
  BIO* bio_cert = BIO_new_mem_buf(identidade.certificado.data(),
                                  static_cast<int>(identidade.certificado.size()));
  BIO* bio_chave =
      BIO_new_mem_buf(identidade.chave.data(), static_cast<int>(identidade.chave.size()));
  X509* certificado = PEM_read_bio_X509(bio_cert, nullptr, nullptr, nullptr);
  EVP_PKEY* chave = PEM_read_bio_PrivateKey(bio_chave, nullptr, nullptr, nullptr);
  const bool carregado = certificado != nullptr && chave != nullptr &&
                         SSL_CTX_use_certificate(tls_->contexto, certificado) == 1 &&
                         SSL_CTX_use_PrivateKey(tls_->contexto, chave) == 1;
  X509_free(certificado);
  EVP_PKEY_free(chave);
  BIO_free(bio_cert);
  BIO_free(bio_chave);
  // On a bad identity, falha_ is set and the constructor stops before any socket or thread is
  // created.
  if (!carregado) {
    falha_ = "certificado ou chave inválidos";
    return;
  }

  escuta_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a port, and getsockname then reads back the port actually bound
  // into porta_.
  endereco.sin_port = htons(porta);
  socklen_t tamanho = sizeof endereco;
  if (escuta_ < 0 || bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      listen(escuta_, 64) != 0 ||
      getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    falha_ = "não foi possível escutar em 127.0.0.1";
    return;
  }
  porta_ = ntohs(endereco.sin_port);
  aceitador_ = std::thread(&ServidorTls::aceitar, this);
  ativo_ = true;
}

ServidorTls::~ServidorTls() { parar(); }

std::string ServidorTls::conectar_a(std::string_view host) const {
  return std::string(host) + ":443:127.0.0.1:" + std::to_string(porta_);
}

void ServidorTls::responder(const std::string& alvo, Resposta resposta) {
  std::lock_guard trava(mutex_);
  // Replaces any earlier answer for the same target. Requests read after this call get the new
  // answer.
  respostas_[alvo] = std::move(resposta);
}

std::size_t ServidorTls::conexoes() const {
  std::lock_guard trava(mutex_);
  return conexoes_;
}

std::size_t ServidorTls::apertos_de_mao() const {
  std::lock_guard trava(mutex_);
  return apertos_;
}

std::size_t ServidorTls::pedidos() const {
  std::lock_guard trava(mutex_);
  return pedidos_.size();
}

std::vector<PedidoRecebido> ServidorTls::pedidos_recebidos() const {
  std::lock_guard trava(mutex_);
  return pedidos_;
}

std::vector<Entrega> ServidorTls::entregas() const {
  std::lock_guard trava(mutex_);
  return entregas_;
}

bool ServidorTls::esperar_entregas(std::size_t quantas, std::chrono::milliseconds limite) const {
  std::unique_lock trava(mutex_);
  // Waits up to `limite` until at least `quantas` answers have been recorded, and returns false on
  // timeout. It is woken by registrar_entrega and by parar.
  return mudou_.wait_for(trava, limite, [&] { return entregas_.size() >= quantas; });
}

// Sets parando_ and shuts down the open sockets under the lock, then wakes the waiters and joins
// the acceptor so no new threads appear. The connection threads are joined outside the lock,
// because each one takes mutex_ as it ends. A second call finds no threads and the listener
// already closed.
void ServidorTls::parar() {
  {
    std::lock_guard trava(mutex_);
    parando_ = true;
    // Unblocks every thread waiting in a read or a write.
    for (int fd : abertas_) shutdown(fd, SHUT_RDWR);
  }
  mudou_.notify_all();
  if (aceitador_.joinable()) aceitador_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard trava(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  if (escuta_ >= 0) {
    close(escuta_);
    escuta_ = -1;
  }
}

void ServidorTls::aceitar() {
  for (;;) {
    {
      std::lock_guard trava(mutex_);
      if (parando_) return;
    }
    pollfd espera{escuta_, POLLIN, 0};
    // Polls in 50 ms slices so that parando_ is noticed within about that time.
    if (poll(&espera, 1, 50) <= 0) continue;
    const int fd = accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Headers and body go out in separate writes; without this, delayed ACKs add
    // tens of milliseconds to every answer and distort timings.
    const int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    std::lock_guard trava(mutex_);
    // Checking again after accept, under the lock, closes a connection that arrives during
    // shutdown instead of starting a thread parar would not join.
    if (parando_) {
      close(fd);
      return;
    }
    ++conexoes_;
    abertas_.push_back(fd);
    threads_.emplace_back(&ServidorTls::atender, this, fd);
  }
}

// Serves requests on one connection in a loop. It reads until a blank line, and gives up once more
// than 65536 bytes have arrived without one. Bytes after the header stay in `recebido` for the
// next request.
void ServidorTls::atender(int fd) {
  SSL* ssl = SSL_new(tls_->contexto);
  SSL_set_fd(ssl, fd);
  bool limpo = false;
  if (SSL_accept(ssl) == 1) {
    {
      std::lock_guard trava(mutex_);
      ++apertos_;
    }
    std::string recebido;
    for (;;) {
      std::size_t fim;
      bool lido = true;
      while ((fim = recebido.find("\r\n\r\n")) == std::string::npos) {
        char bloco[4096];
        const int n = recebido.size() > 65536 ? 0 : SSL_read(ssl, bloco, sizeof bloco);
        if (n <= 0) {
          lido = false;
          break;
        }
        recebido.append(bloco, static_cast<std::size_t>(n));
      }
      if (!lido) break;
      PedidoRecebido pedido = ler_pedido(std::string_view(recebido).substr(0, fim));
      recebido.erase(0, fim + 4);
      const std::string alvo = pedido.alvo;
      const bool cliente_fecha =
          iguais_sem_caixa(pedido.cabecalho("Connection").value_or(""), "close");
      Resposta resposta;
      {
        // The request is recorded and its answer copied under the lock, so the answer can be
        // served while responder changes the table.
        std::lock_guard trava(mutex_);
        pedidos_.push_back(std::move(pedido));
        const auto achada = respostas_.find(alvo);
        if (achada != respostas_.end()) {
          resposta = achada->second;
        } else {
          resposta.status = 404;
          resposta.corpo = "nao encontrado";
        }
      }
      const bool seguir = enviar(ssl, fd, alvo, resposta);
      // close_notify is sent when the connection could continue, or when the body's end is set by
      // the close itself or by a declared length. It is never sent when fechar_sem_aviso is set.
      limpo = (seguir || resposta.enquadramento == Enquadramento::AteFechar ||
               resposta.enquadramento == Enquadramento::Cru ||
               resposta.tamanho_anunciado.has_value()) &&
              !resposta.fechar_sem_aviso;
      // The loop ends after an answer that cannot be followed, a client's "Connection: close", or
      // fechar_sem_aviso.
      if (!seguir || cliente_fecha || resposta.fechar_sem_aviso) break;
    }
  }
  // close_notify marks a close-delimited body as complete rather than cut.
  if (limpo) SSL_shutdown(ssl);
  SSL_free(ssl);
  // The descriptor leaves abertas_ under the lock before it is closed, so parar never shuts down a
  // number the system has reused.
  std::lock_guard trava(mutex_);
  abertas_.erase(std::remove(abertas_.begin(), abertas_.end(), fd), abertas_.end());
  close(fd);
}

bool ServidorTls::escrever(void* ssl, std::string_view dados) {
  // Empty data counts as written without calling the library. Otherwise the write succeeds only
  // when SSL_write takes every byte in one call.
  if (dados.empty()) return true;
  return SSL_write(static_cast<SSL*>(ssl), dados.data(), static_cast<int>(dados.size())) ==
         static_cast<int>(dados.size());
}

// Holds a connection after a header-only answer, reading and discarding client bytes. It stops
// when the client closes or fails, when the server stops, or after 30 seconds.
void ServidorTls::esperar_cliente_sair(void* ssl, int fd) {
  // Bounded, so that a client without a time limit fails its test instead of hanging it.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < fim) {
    {
      std::lock_guard trava(mutex_);
      if (parando_) return;
    }
    pollfd espera{fd, POLLIN, 0};
    if (poll(&espera, 1, 50) <= 0) continue;
    char bloco[512];
    if (SSL_read(static_cast<SSL*>(ssl), bloco, sizeof bloco) <= 0) return;
  }
}

void ServidorTls::pausar(std::chrono::milliseconds tempo) {
  std::unique_lock trava(mutex_);
  // Sleeps for `tempo`, but wakes early when parar sets parando_.
  mudou_.wait_for(trava, tempo, [&] { return parando_; });
}

void ServidorTls::registrar_entrega(Entrega entrega) {
  {
    std::lock_guard trava(mutex_);
    entregas_.push_back(std::move(entrega));
  }
  // Notifies after releasing the lock, waking esperar_entregas.
  mudou_.notify_all();
}

// Writes one answer; true when the connection may carry another request.
bool ServidorTls::enviar(void* ssl, int fd, const std::string& alvo, const Resposta& r) {
  // bytes_corpo starts at 0 and completa at false, and both are updated as the body goes out.
  Entrega entrega{alvo, r.status, 0, false};
  // A positive corpo_gerado means a body of that many bytes is produced by gerar_corpo instead of
  // `corpo`, so large bodies need not be stored.
  const std::uint64_t real = r.corpo_gerado > 0 ? r.corpo_gerado : r.corpo.size();
  // 1xx, 204 and 304 answers get no framing header and no body.
  const bool sem_corpo = r.status / 100 == 1 || r.status == 204 || r.status == 304;
  std::string pendente = "HTTP/1.1 " + std::to_string(r.status) + " " + razao(r.status) + "\r\n";
  bool manter = true;
  if (!sem_corpo) {
    switch (r.enquadramento) {
      case Enquadramento::Tamanho:
        // When tamanho_anunciado is set, Content-Length carries it instead of the real size, e.g.
        // 100 announced while 60 are sent, and the connection is not reused.
        pendente +=
            "Content-Length: " + std::to_string(r.tamanho_anunciado.value_or(real)) + "\r\n";
        if (r.tamanho_anunciado.has_value()) manter = false;
        break;
      case Enquadramento::Pedacos: pendente += "Transfer-Encoding: chunked\r\n"; break;
      case Enquadramento::AteFechar:
        pendente += "Connection: close\r\n";
        manter = false;
        break;
      // Raw framing adds no header at all, so only the close ends the body.
      case Enquadramento::Cru: manter = false; break;
    }
  }
  // Extra headers come after the framing ones and may repeat or contradict them.
  for (const auto& [nome, valor] : r.cabecalhos) pendente += nome + ": " + valor + "\r\n";
  pendente += "\r\n";

  // Header only: the delivery is recorded with no body bytes and completa false, and the
  // connection ends.
  if (r.travar_apos_cabecalho) {
    if (escrever(ssl, pendente)) esperar_cliente_sair(ssl, fd);
    registrar_entrega(std::move(entrega));
    return false;
  }
  bool ok = true;
  if (!sem_corpo) {
    // The body goes out in pieces of tamanho_pedaco bytes, with a minimum of 1, and the header
    // rides in the first write. For example, 10 bytes with a step of 4 go as 4, 4 and 2, and
    // chunked framing wraps each as "4\r\n...\r\n".
    const std::size_t passo = std::max<std::size_t>(1, r.tamanho_pedaco);
    std::uint64_t enviado = 0;
    while (enviado < real) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(passo, real - enviado));
      const std::string pedaco =
          r.corpo_gerado > 0 ? gerar_corpo(enviado, n) : r.corpo.substr(enviado, n);
      if (r.enquadramento == Enquadramento::Pedacos) {
        pendente += hexadecimal(n) + "\r\n" + pedaco + "\r\n";
      } else {
        pendente += pedaco;
      }
      if (!escrever(ssl, pendente)) {
        ok = false;
        break;
      }
      pendente.clear();
      enviado += n;
      entrega.bytes_corpo = enviado;
      // Pauses only between pieces, never after the last one. A stop during the pause aborts the
      // body, which is then recorded as incomplete.
      if (r.pausa_entre_pedacos.count() > 0 && enviado < real) {
        pausar(r.pausa_entre_pedacos);
        std::lock_guard trava(mutex_);
        if (parando_) {
          ok = false;
          break;
        }
      }
    }
    // The final zero chunk is added only when every piece went out.
    if (ok && r.enquadramento == Enquadramento::Pedacos) pendente += "0\r\n\r\n";
  }
  // Sends what is left: the header alone for an empty body, or the chunk terminator.
  if (ok) ok = escrever(ssl, pendente);
  entrega.completa = ok;
  registrar_entrega(std::move(entrega));
  // True only when everything was written and the framing lets the connection continue.
  return ok && manter;
}

// Binds port 0 on loopback, reads the port the kernel chose, and closes the socket. It answers 0
// on failure. The port is free only at that moment.
std::uint16_t porta_livre() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in e{};
  e.sin_family = AF_INET;
  e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof e;
  std::uint16_t porta = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&e), sizeof e) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&e), &n) == 0)
    porta = ntohs(e.sin_port);
  ::close(s);
  return porta;
}

}  // namespace lirno::teste
