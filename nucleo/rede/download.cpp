// HTTPS downloads with libcurl: embedded roots, no proxy, no redirects, capped bodies.
#include "nucleo/rede/download.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>

#include "nucleo/rede/raizes.hpp"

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
  ReceptorDeCorpo* receptor = nullptr;
  std::uint64_t recebidos = 0;
  long status = 0;  // the final status, once its header block has ended
  bool excedido = false;
  bool sem_memoria = false;
  // The framing of the header block being read: curl takes the last of several
  // Content-Length fields and the digits before any junk, so the fields are checked here.
  std::optional<std::uint64_t> tamanho;
  bool em_pedacos = false;
  const char* malformada = nullptr;  // why the framing is refused; nullptr when sound
  // The TLS connection that carries the final answer, and whether its peer ended TLS with
  // close_notify: without it, a body that ends with the connection may have been cut.
  const SSL* conexao = nullptr;
  bool aviso_de_fechamento = false;
};

// What the TLS callbacks reach: the roots, and the transfer in progress (downloads through
// one agent run one at a time).
struct DadosTls {
  X509_STORE* raizes = nullptr;
  Transferencia* em_curso = nullptr;
};

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view aparado(std::string_view texto) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
  while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
  return texto;
}

// Calls `cada` with each trimmed element of a comma-separated field value.
template <class F>
void cada_elemento(std::string_view valor, F cada) {
  for (;;) {
    const std::size_t virgula = valor.find(',');
    cada(aparado(valor.substr(0, virgula)));
    if (virgula == std::string_view::npos) return;
    valor.remove_prefix(virgula + 1);
  }
}

// One Content-Length field: a decimal number that fits curl's signed 64-bit sizes, or a
// list repeating one such number. Every field of one answer must agree with the others.
void ler_tamanho(Transferencia& t, std::string_view valor) {
  cada_elemento(valor, [&](std::string_view elemento) {
    std::uint64_t n = 0;
    const auto [fim, erro] = std::from_chars(elemento.data(), elemento.data() + elemento.size(), n);
    if (elemento.empty() || erro != std::errc() || fim != elemento.data() + elemento.size() ||
        n > static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max())) {
      if (t.malformada == nullptr) t.malformada = "resposta malformada: Content-Length inválido";
    } else if (t.tamanho.has_value() && *t.tamanho != n) {
      if (t.malformada == nullptr) {
        t.malformada = "resposta malformada: Content-Length com valores diferentes";
      }
    } else {
      t.tamanho = n;
    }
  });
}

// Notes the framing fields of one header line ("Name: value\r\n").
void ler_enquadramento(Transferencia& t, std::string_view linha) {
  if (linha.substr(0, 5) == "HTTP/") {  // a new header block: an interim answer came before
    t.tamanho.reset();
    t.em_pedacos = false;
    t.malformada = nullptr;
    return;
  }
  const std::size_t dois_pontos = linha.find(':');
  if (dois_pontos == std::string_view::npos) return;
  const std::string_view nome = linha.substr(0, dois_pontos);
  const std::string_view valor = linha.substr(dois_pontos + 1);
  if (iguais_sem_caixa(nome, "Content-Length")) {
    ler_tamanho(t, valor);
  } else if (iguais_sem_caixa(nome, "Transfer-Encoding")) {
    // As curl decides: chunked when any coding of the list is "chunked".
    cada_elemento(valor, [&](std::string_view codificacao) {
      if (iguais_sem_caixa(codificacao, "chunked")) t.em_pedacos = true;
    });
  }
}

// Called once per header line; the empty line ends a header block. An answer other than
// 200, or one whose length cannot be told for sure, is refused here, before any of its body
// is read.
std::size_t ao_cabecalho(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tamanho * n;
  if (t.status != 0) return total;  // trailers of a chunked body
  const std::string_view linha(dados, total);
  if (linha != "\r\n" && linha != "\n") {
    ler_enquadramento(t, linha);
    return total;
  }
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return total;  // an interim answer; the final one follows
  t.status = status;
  if (status != 200) return 0;
  if (t.em_pedacos && t.tamanho.has_value() && t.malformada == nullptr) {
    t.malformada = "resposta malformada: Content-Length junto de Transfer-Encoding";
  }
  if (t.malformada != nullptr) return 0;
  curl_tlssessioninfo* sessao = nullptr;
  if (curl_easy_getinfo(t.curl, CURLINFO_TLS_SSL_PTR, &sessao) == CURLE_OK && sessao != nullptr &&
      sessao->backend == CURLSSLBACKEND_OPENSSL) {
    t.conexao = static_cast<const SSL*>(sessao->internals);
  }
  if (!t.receptor->comecar(t.tamanho)) {
    t.sem_memoria = true;
    return 0;
  }
  return total;
}

// Notes a close_notify alert from the server on the transfer's own connection: curl takes a
// bare end of the connection as the end of a body that has no length of its own.
void ao_mensagem_tls(int escrita, int, int tipo, const void* dados, std::size_t tamanho, SSL* ssl,
                     void* usuario) {
  auto* tls = static_cast<DadosTls*>(usuario);
  if (escrita != 0 || tipo != SSL3_RT_ALERT || tamanho != 2 || tls->em_curso == nullptr) return;
  const auto* alerta = static_cast<const unsigned char*>(dados);
  if (alerta[1] == SSL_AD_CLOSE_NOTIFY && ssl == tls->em_curso->conexao) {
    tls->em_curso->aviso_de_fechamento = true;
  }
}

// Keeps at most `teto` bytes; the first byte past it ends the transfer.
std::size_t ao_corpo(char* dados, std::size_t tamanho, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t total = tamanho * n;
  if (t.status != 200) return 0;
  if (total > t.teto - t.recebidos) {
    t.excedido = true;
    return 0;
  }
  if (!t.receptor->receber({reinterpret_cast<const std::uint8_t*>(dados), total})) {
    t.sem_memoria = true;
    return 0;
  }
  t.recebidos += total;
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

// Puts the agent's roots into each new TLS context, in place of anything else, and watches
// how the server ends TLS.
CURLcode ao_criar_contexto_tls(CURL*, void* contexto, void* dados) {
  auto* tls = static_cast<DadosTls*>(dados);
  auto* ctx = static_cast<SSL_CTX*>(contexto);
  if (X509_STORE_up_ref(tls->raizes) != 1) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(ctx, tls->raizes);
  SSL_CTX_set_msg_callback(ctx, ao_mensagem_tls);
  SSL_CTX_set_msg_callback_arg(ctx, tls);
  return CURLE_OK;
}

}  // namespace

// One easy handle, used under a mutex: its connection cache is the agent's pool. Sharing a
// connection cache between handles of different threads is not supported by curl, and the
// downloads of the service already run one at a time, so nothing is lost by serializing.
struct Agente::Estado {
  std::mutex mutex;
  CURL* curl = nullptr;
  // The roots, in one store that every new connection takes: a root parsed for one
  // handshake serves the next ones.
  DadosTls tls;
  ListaCurl conectar_a;
  char detalhe[CURL_ERROR_SIZE] = {};

  Estado() = default;
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;
  ~Estado() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    if (tls.raizes != nullptr) X509_STORE_free(tls.raizes);
  }
};

Agente::Agente(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Agente::~Agente() = default;

std::shared_ptr<Agente> criar_agente() { return criar_agente(OpcoesAgente{}); }

std::shared_ptr<Agente> criar_agente(OpcoesAgente opcoes) {
  const bool iniciado = iniciar_curl();
  auto estado = std::make_unique<Agente::Estado>();
  estado->tls.raizes = criar_loja_de_raizes(opcoes.raiz_extra);
  for (const auto& entrada : opcoes.conectar_a) {
    curl_slist* nova = curl_slist_append(estado->conectar_a.lista, entrada.c_str());
    if (nova != nullptr) estado->conectar_a.lista = nova;
  }
  // A handle that cannot be made (out of memory) leaves the agent without one; every
  // download through it then fails as a network failure.
  CURL* c = iniciado && estado->tls.raizes != nullptr ? curl_easy_init() : nullptr;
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
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &estado->tls);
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

Resultado<void> baixar_para(Agente& agente, std::string_view url, std::uint64_t teto,
                            ReceptorDeCorpo& receptor) {
  Agente::Estado& e = *agente.estado_;
  std::lock_guard trava(e.mutex);
  if (e.curl == nullptr) return Erro(TipoErro::Rede, "cliente HTTP indisponível");

  Transferencia t;
  t.curl = e.curl;
  t.teto = teto;
  t.receptor = &receptor;
  const std::string endereco(url);
  e.detalhe[0] = '\0';
  curl_easy_setopt(e.curl, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(e.curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e.curl, CURLOPT_WRITEDATA, &t);
  e.tls.em_curso = &t;
  const CURLcode codigo = curl_easy_perform(e.curl);
  e.tls.em_curso = nullptr;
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
  if (t.malformada != nullptr) return Erro(TipoErro::Rede, t.malformada);
  if (t.excedido) return Erro(TipoErro::TamanhoExcedido);
  if (codigo != CURLE_OK) return Erro(TipoErro::Rede, descrever(codigo, e.detalhe));
  // A body that ends with the connection is whole only when TLS was closed properly; a bare
  // TCP close may be a cut made by anyone on the path.
  if (!t.tamanho.has_value() && !t.em_pedacos && !t.aviso_de_fechamento) {
    return Erro(TipoErro::Rede, "resposta cortada: a conexão terminou sem o fechamento do TLS");
  }
  return {};
}

namespace {

// The whole body kept in memory, reserved from the announced length up to the cap.
class CorpoEmMemoria final : public ReceptorDeCorpo {
 public:
  explicit CorpoEmMemoria(std::uint64_t teto) : teto_(teto) {}
  bool comecar(std::optional<std::uint64_t> anunciado) override {
    if (!anunciado || *anunciado == 0) return true;
    // Only what the server announces, and never more than the cap allows to be kept.
    const auto reserva = std::min<std::uint64_t>(*anunciado, teto_);
    try {
      corpo_.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(reserva, std::numeric_limits<std::size_t>::max())));
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  bool receber(std::span<const std::uint8_t> bytes) override {
    try {
      corpo_.insert(corpo_.end(), bytes.begin(), bytes.end());
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  std::vector<std::uint8_t> levar() { return std::move(corpo_); }

 private:
  std::uint64_t teto_;
  std::vector<std::uint8_t> corpo_;
};

}  // namespace

Resultado<std::vector<std::uint8_t>> baixar(Agente& agente, std::string_view url,
                                            std::uint64_t teto) {
  CorpoEmMemoria corpo(teto);
  if (auto r = baixar_para(agente, url, teto, corpo); !r.ok()) return std::move(r).erro();
  return corpo.levar();
}

}  // namespace lirno::rede
