// HTTPS downloads with libcurl: embedded roots, no proxy, no redirects, capped bodies.
#include "nucleo/rede/download.hpp"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <new>

#include "nucleo/rede/raizes_embutidas.hpp"

namespace lirno::rede {

namespace {

// curl's global set-up must not race with the first handle; done once, never undone.
bool iniciar_curl() {
  static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return iniciado;
}

struct ListaCurl {
  curl_slist* lista = nullptr;
  ListaCurl() = default;
  ListaCurl(const ListaCurl&) = delete;
  ListaCurl& operator=(const ListaCurl&) = delete;
  ~ListaCurl() { curl_slist_free_all(lista); }
};

// What one transfer collects from curl's callbacks.
struct Transferencia {
  CURL* curl = nullptr;
  std::uint64_t teto = 0;
  std::vector<std::uint8_t> corpo;
  long status = 0;  // the final status, once its header block has ended
  bool excedido = false;
  bool sem_memoria = false;
};

// Called once per header line; the empty line ends a header block. An answer other than
// 200 is refused here, before any of its body is read.
std::size_t ao_cabecalho(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tamanho * n;
  const std::string_view linha(dados, total);
  if (linha != "\r\n" && linha != "\n") return total;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return total;  // an interim answer; the final one follows
  t.status = status;
  if (status != 200) return 0;
  curl_off_t anunciado = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
  if (anunciado > 0) {
    // Only what the server announces, and never more than the cap allows to be kept.
    const auto reserva = std::min<std::uint64_t>(static_cast<std::uint64_t>(anunciado), t.teto);
    try {
      t.corpo.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(reserva, std::numeric_limits<std::size_t>::max())));
    } catch (const std::exception&) {
      t.sem_memoria = true;
      return 0;
    }
  }
  return total;
}

// Keeps at most `teto` bytes; the first byte past it ends the transfer.
std::size_t ao_corpo(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tamanho * n;
  if (t.status != 200) return 0;
  if (total > t.teto - t.corpo.size()) {
    t.excedido = true;
    return 0;
  }
  try {
    t.corpo.insert(t.corpo.end(), reinterpret_cast<const std::uint8_t*>(dados),
                   reinterpret_cast<const std::uint8_t*>(dados) + total);
  } catch (const std::exception&) {
    t.sem_memoria = true;
    return 0;
  }
  return total;
}

std::string descrever(CURLcode codigo, const char* detalhe) {
  std::string texto = curl_easy_strerror(codigo);
  if (detalhe[0] != '\0' && texto != detalhe) {
    texto += ": ";
    texto += detalhe;
  }
  return texto;
}

// Every root certificate of the PEM texts, in one store; nullptr when none could be read.
X509_STORE* carregar_raizes(std::string_view embutidas, std::string_view extra) {
  X509_STORE* loja = X509_STORE_new();
  if (loja == nullptr) return nullptr;
  int lidas = 0;
  for (std::string_view pem : {embutidas, extra}) {
    if (pem.empty()) continue;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) continue;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
      if (X509_STORE_add_cert(loja, cert) == 1) ++lidas;
      X509_free(cert);
    }
    BIO_free(bio);
  }
  ERR_clear_error();  // the end of each text reads as a PEM error
  if (lidas == 0) {
    X509_STORE_free(loja);
    return nullptr;
  }
  X509_STORE_set_flags(loja, X509_V_FLAG_TRUSTED_FIRST);
  return loja;
}

// Puts the agent's roots into each new TLS context, in place of anything else.
CURLcode ao_criar_contexto_tls(CURL*, void* contexto, void* dados) {
  auto* loja = static_cast<X509_STORE*>(dados);
  if (X509_STORE_up_ref(loja) != 1) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(contexto), loja);
  return CURLE_OK;
}

}  // namespace

// One easy handle, used under a mutex: its connection cache is the agent's pool. Sharing a
// connection cache between handles of different threads is not supported by curl, and the
// downloads of the service already run one at a time, so nothing is lost by serializing.
struct Agente::Estado {
  std::mutex mutex;
  CURL* curl = nullptr;
  // The roots, parsed once: every new connection takes this store instead of parsing
  // the whole bundle again (about as long as the rest of a download).
  X509_STORE* raizes = nullptr;
  ListaCurl conectar_a;
  char detalhe[CURL_ERROR_SIZE] = {};

  Estado() = default;
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;
  ~Estado() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    if (raizes != nullptr) X509_STORE_free(raizes);
  }
};

Agente::Agente(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Agente::~Agente() = default;

std::shared_ptr<Agente> criar_agente() { return criar_agente(OpcoesAgente{}); }

std::shared_ptr<Agente> criar_agente(OpcoesAgente opcoes) {
  const bool iniciado = iniciar_curl();
  auto estado = std::make_unique<Agente::Estado>();
  estado->raizes = carregar_raizes(raizes_embutidas(), opcoes.raiz_extra);
  for (const auto& entrada : opcoes.conectar_a) {
    curl_slist* nova = curl_slist_append(estado->conectar_a.lista, entrada.c_str());
    if (nova != nullptr) estado->conectar_a.lista = nova;
  }
  // A handle that cannot be made (out of memory) leaves the agent without one; every
  // download through it then fails as a network failure.
  CURL* c = iniciado && estado->raizes != nullptr ? curl_easy_init() : nullptr;
  estado->curl = c;
  if (c != nullptr) {
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, estado->detalhe);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Only HTTPS: the certificate checks are the whole of the transport's trust.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy turns proxies off, the environment's variables included.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // No Accept-Encoding is sent, and a body is taken exactly as it arrives.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opcoes.tempo_conexao.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(opcoes.tempo_total.count()));
    curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 100L);
    // The built-in roots only: no CA file or folder of the system is read.
    curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<char*>(nullptr));
    curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, ao_criar_contexto_tls);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, estado->raizes);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (estado->conectar_a.lista != nullptr) {
      curl_easy_setopt(c, CURLOPT_CONNECT_TO, estado->conectar_a.lista);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ao_cabecalho);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ao_corpo);
  }
  return std::shared_ptr<Agente>(new Agente(std::move(estado)));
}

Resultado<std::vector<std::uint8_t>> baixar(Agente& agente, std::string_view url,
                                            std::uint64_t teto) {
  Agente::Estado& e = *agente.estado_;
  std::lock_guard trava(e.mutex);
  if (e.curl == nullptr) return Erro(TipoErro::Rede, "cliente HTTP indisponível");

  Transferencia t;
  t.curl = e.curl;
  t.teto = teto;
  const std::string endereco(url);
  e.detalhe[0] = '\0';
  curl_easy_setopt(e.curl, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(e.curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e.curl, CURLOPT_WRITEDATA, &t);
  const CURLcode codigo = curl_easy_perform(e.curl);
  curl_easy_setopt(e.curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(e.curl, CURLOPT_WRITEDATA, nullptr);

  if (t.sem_memoria) return Erro(TipoErro::Sistema, "memória insuficiente para o download");
  long status = t.status;
  if (status == 0 && codigo == CURLE_OK) curl_easy_getinfo(e.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) return Erro(TipoErro::Rede, descrever(codigo, e.detalhe));
  if (status == 404) return Erro(TipoErro::NaoEncontrado, "status 404");
  if (status >= 400) return Erro(TipoErro::Servidor, "status " + std::to_string(status));
  if (status != 200) {
    return Erro(TipoErro::Servidor,
                "status " + std::to_string(status) + " (redirecionamento e erro são recusa)");
  }
  if (t.excedido) return Erro(TipoErro::TamanhoExcedido);
  if (codigo != CURLE_OK) return Erro(TipoErro::Rede, descrever(codigo, e.detalhe));
  return std::move(t.corpo);
}

}  // namespace lirno::rede
