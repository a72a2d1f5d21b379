// Tests: HTTPS downloads against the loopback TLS server.
#include "nucleo/rede/download.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

#include "nucleo/rede/raizes.hpp"
#include "nucleo/rede/raizes_embutidas.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace lirno::rede {
namespace {

using namespace std::chrono_literals;
using teste::AutoridadeTeste;
using teste::Enquadramento;
using teste::Resposta;
using teste::ServidorTls;

// Copies the view's characters into a byte vector so results compare element by element; the
// length comes from the view, so embedded NUL bytes are kept.
std::vector<std::uint8_t> bytes(std::string_view texto) { return {texto.begin(), texto.end()}; }

// Sets environment variables for one test and puts the old values back.
class VariaveisTemporarias {
 public:
  // Records the current value before overwriting it. If the same name is set twice, both old
  // values are recorded, and the reverse restore in the destructor puts back the first one, which
  // is the true original.
  void definir(const std::string& nome, const std::string& valor) {
    const char* antigo = std::getenv(nome.c_str());
    antigos_.emplace_back(nome, antigo ? std::optional<std::string>(antigo) : std::nullopt);
    setenv(nome.c_str(), valor.c_str(), 1);
  }
  // Walks the record newest-first so that, for a name set several times, the value saved first is
  // applied last and wins.
  ~VariaveisTemporarias() {
    for (auto it = antigos_.rbegin(); it != antigos_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // Pairs of name and prior value; nullopt means the variable was unset and must be removed again
  // rather than set to empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> antigos_;
};

// A loopback port nobody listens on.
std::uint16_t porta_morta() {
  // Port zero in the zero-initialised address lets the kernel choose a free loopback port. The
  // socket never listens and is closed at once, so a connection to that port is refused unless
  // something else takes it meanwhile.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
  // Reads back the port the kernel picked, since bind was asked for port zero.
  getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
  close(fd);
  return ntohs(endereco.sin_port);
}

// Member order matters: autoridade must be built before servidor, whose certificate it issues, and
// agente last, because opcoes() reads both. Each test gets a fresh authority, server and agent.
class Download : public ::testing::Test {
 protected:
  // Stops the test before any request if the TLS server could not start, and prints its reason.
  void SetUp() override { ASSERT_TRUE(servidor.ativo()) << servidor.falha(); }

  // Trusts the per-test authority as an extra root and routes lirno.test to the loopback server.
  // Tests that check the overall deadline pass a shorter total and rebuild the agent.
  OpcoesAgente opcoes(std::chrono::milliseconds total = 20s) const {
    OpcoesAgente o;
    o.raiz_extra = autoridade.certificado_pem();
    o.conectar_a = {servidor.conectar_a("lirno.test")};
    o.tempo_conexao = 5s;
    o.tempo_total = total;
    return o;
  }

  // teto is the largest body, in bytes, the caller accepts; the host is always lirno.test, so only
  // the path varies.
  Resultado<std::vector<std::uint8_t>> obter(const std::string& caminho, std::uint64_t teto) {
    return baixar(*agente, "https://lirno.test" + caminho, teto);
  }

  AutoridadeTeste autoridade;
  ServidorTls servidor{autoridade.emitir({"lirno.test", "www.lirno.test"})};
  std::shared_ptr<Agente> agente = criar_agente(opcoes());
};

TEST_F(Download, DevolveOCorpoComoVeioEmUmGetSemCabecalhosExtras) {
  // The length 14 is given explicitly because the literal holds a NUL: seven characters of JSON,
  // then NUL, 0xff and 0x80, then " fim", so 7 + 3 + 4 = 14.
  const std::string corpo("{\"a\":1}\0\xff\x80 fim", 14);
  Resposta r;
  r.corpo = corpo;
  // A declared encoding must not make the client decode: the digest is over the bytes sent.
  r.cabecalhos = {{"Content-Encoding", "gzip"}};
  servidor.responder("/catalogo.json", r);

  auto resultado = obter("/catalogo.json", 1'048'576);
  ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
  EXPECT_EQ(*resultado, bytes(corpo));

  // Exactly one request must have reached the server, in the form a bare HTTP/1.1 GET takes.
  const auto pedidos = servidor.pedidos_recebidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].metodo, "GET");
  EXPECT_EQ(pedidos[0].alvo, "/catalogo.json");
  EXPECT_EQ(pedidos[0].versao, "HTTP/1.1");
  EXPECT_EQ(pedidos[0].cabecalho("Host"), "lirno.test");
  // No Accept-Encoding means the client never asks for compression, so it has no reason to decode
  // the gzip-labelled answer.
  EXPECT_EQ(pedidos[0].cabecalho("Accept-Encoding"), std::nullopt);
  EXPECT_EQ(pedidos[0].cabecalho("Content-Length"), std::nullopt);
  EXPECT_EQ(pedidos[0].cabecalho("Transfer-Encoding"), std::nullopt);
}

// For each framing the body is accepted at exactly the ceiling and refused one byte over. A
// ceiling of zero still accepts an empty body, and the maximum 64-bit ceiling must not overflow
// any size check.
TEST_F(Download, AceitaAteOTetoERecusaUmByteAMaisEmTodoEnquadramento) {
  struct Caso {
    Enquadramento enquadramento;
    std::size_t tamanho;
    std::uint64_t teto;
    bool aceito;
    // Piece size used by the server; the 100,000-byte cases use 1000, giving 100 pieces, so the
    // limit is crossed across many reads rather than in one.
    std::size_t pedaco = 16 * 1024;
  };
  const Caso casos[] = {
      {Enquadramento::Tamanho, 10, 10, true},
      {Enquadramento::Tamanho, 11, 10, false},
      {Enquadramento::Tamanho, 0, 0, true},
      {Enquadramento::Tamanho, 1, 0, false},
      {Enquadramento::Tamanho, 3, std::numeric_limits<std::uint64_t>::max(), true},
      {Enquadramento::Tamanho, 100'000, 100'000, true, 1000},
      {Enquadramento::Tamanho, 100'000, 99'999, false, 1000},
      {Enquadramento::Pedacos, 10, 10, true},
      {Enquadramento::Pedacos, 11, 10, false},
      {Enquadramento::Pedacos, 0, 0, true},
      {Enquadramento::Pedacos, 1, 0, false},
      {Enquadramento::Pedacos, 100'000, 100'000, true, 1000},
      {Enquadramento::Pedacos, 100'000, 99'999, false, 1000},
      {Enquadramento::AteFechar, 10, 10, true},
      {Enquadramento::AteFechar, 11, 10, false},
      {Enquadramento::AteFechar, 0, 0, true},
      {Enquadramento::AteFechar, 1, 0, false},
      {Enquadramento::AteFechar, 100'000, 100'000, true, 1000},
      {Enquadramento::AteFechar, 100'000, 99'999, false, 1000},
  };
  // Each case gets its own path, so an answer registered for one case is never served to another.
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::Message() << "enquadramento " << static_cast<int>(c.enquadramento)
                                      << ", corpo " << c.tamanho << ", teto " << c.teto);
    // Paths run /caso0 through /caso18, one for each of the 19 cases.
    const std::string caminho = "/caso" + std::to_string(n++);
    Resposta r;
    r.corpo = teste::gerar_corpo(0, c.tamanho);
    r.enquadramento = c.enquadramento;
    r.tamanho_pedaco = c.pedaco;
    servidor.responder(caminho, r);
    auto resultado = obter(caminho, c.teto);
    if (c.aceito) {
      ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
      EXPECT_EQ(*resultado, bytes(r.corpo));
    } else {
      // A refusal must be the size error with no text, shown to users under the code "tamanho".
      ASSERT_FALSE(resultado.ok());
      EXPECT_EQ(resultado.erro(), Erro(TipoErro::TamanhoExcedido));
      EXPECT_EQ(codigo_do_erro(resultado.erro()), "tamanho");
    }
  }
}

TEST_F(Download, UmCorpoGrandeDemaisNaoELidoAteOFim) {
  // 256 << 20 is 268,435,456 bytes (256 MiB), against a ceiling of 64 KiB.
  constexpr std::uint64_t kCorpo = 256ull << 20;
  for (const auto enquadramento : {Enquadramento::Tamanho, Enquadramento::Pedacos}) {
    SCOPED_TRACE(static_cast<int>(enquadramento));
    // Counts deliveries already recorded, so the wait below is for the delivery of this round's
    // answer only.
    const std::size_t antes = servidor.entregas().size();
    Resposta r;
    // The server produces a body of this many bytes instead of sending a string held by the test.
    r.corpo_gerado = kCorpo;
    r.enquadramento = enquadramento;
    servidor.responder("/grande", r);

    auto resultado = obter("/grande", 64 * 1024);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro(), Erro(TipoErro::TamanhoExcedido));

    // The server notices the hang-up once the socket buffers are full: far from the whole body.
    ASSERT_TRUE(servidor.esperar_entregas(antes + 1, 20s));
    const auto entrega = servidor.entregas().back();
    EXPECT_FALSE(entrega.completa);
    // kCorpo / 8 is 32 MiB. Staying below it shows the client hung up long before reading the
    // whole 256 MiB.
    EXPECT_LT(entrega.bytes_corpo, kCorpo / 8);
  }
}

// Only status 200 counts as success. 404 maps to NaoEncontrado and every other status to Servidor
// with the text "status N". 3xx and 2xx codes other than 200 also carry the suffix saying
// redirects and errors are refusals. The Location header points at a path that would succeed.
TEST_F(Download, StatusDiferenteDe200ERecusadoSemSeguirRedirecionamento) {
  struct Caso {
    int status;
    TipoErro tipo;
    std::string texto;
    std::string_view codigo;
  };
  const std::string recusa = " (redirecionamento e erro são recusa)";
  const Caso casos[] = {
      {404, TipoErro::NaoEncontrado, "status 404", "nao-encontrado"},
      {500, TipoErro::Servidor, "status 500", "servidor"},
      {403, TipoErro::Servidor, "status 403", "servidor"},
      {400, TipoErro::Servidor, "status 400", "servidor"},
      {503, TipoErro::Servidor, "status 503", "servidor"},
      {301, TipoErro::Servidor, "status 301" + recusa, "servidor"},
      {302, TipoErro::Servidor, "status 302" + recusa, "servidor"},
      {304, TipoErro::Servidor, "status 304" + recusa, "servidor"},
      {204, TipoErro::Servidor, "status 204" + recusa, "servidor"},
      {201, TipoErro::Servidor, "status 201" + recusa, "servidor"},
  };
  // /destino is served normally, so if the client followed a redirect it would succeed and leave a
  // request for /destino in the server's log.
  Resposta destino;
  destino.corpo = "destino";
  servidor.responder("/destino", destino);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    Resposta r;
    r.status = c.status;
    r.corpo = "corpo do erro";
    r.cabecalhos = {{"Location", "https://lirno.test/destino"}};
    // Each case registers its own answer under /x before asking for it.
    servidor.responder("/x", r);
    auto resultado = obter("/x", 1024);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro(), Erro(c.tipo, c.texto));
    EXPECT_EQ(codigo_do_erro(resultado.erro()), c.codigo);
  }
  // Checks every recorded request, across all ten cases, for a visit to the redirect target.
  for (const auto& pedido : servidor.pedidos_recebidos()) EXPECT_NE(pedido.alvo, "/destino");
  // A path with no registered answer comes back as 404 from the server and gives the plain
  // NaoEncontrado text, with no suffix.
  EXPECT_EQ(obter("/inexistente", 1024).erro(), Erro(TipoErro::NaoEncontrado, "status 404"));
}

// The server sends the 404 headers and then stalls. The total deadline is 10s, but the result must
// arrive within 5s, so the client has to decide from the status line without waiting for the body.
TEST_F(Download, StatusDeErroNaoEsperaPeloCorpo) {
  agente = criar_agente(opcoes(10s));
  Resposta r;
  r.status = 404;
  r.corpo = "nunca chega";
  r.travar_apos_cabecalho = true;
  servidor.responder("/x", r);
  const auto inicio = std::chrono::steady_clock::now();
  auto resultado = obter("/x", 1024);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro(), Erro(TipoErro::NaoEncontrado, "status 404"));
}

TEST_F(Download, PrazoTotalValeMesmoComBytesChegando) {
  // A 1s total deadline. The slow answer sends 100 one-byte pieces 50ms apart, about 5s in all, so
  // bytes keep arriving well past the deadline.
  agente = criar_agente(opcoes(1s));
  Resposta travada;
  travada.corpo = "nunca chega";
  travada.travar_apos_cabecalho = true;
  servidor.responder("/travada", travada);
  Resposta lenta;
  lenta.corpo = teste::gerar_corpo(0, 100);
  lenta.tamanho_pedaco = 1;
  lenta.pausa_entre_pedacos = 50ms;
  servidor.responder("/lenta", lenta);

  for (const std::string caminho : {"/travada", "/lenta"}) {
    SCOPED_TRACE(caminho);
    const auto inicio = std::chrono::steady_clock::now();
    auto resultado = obter(caminho, 1024);
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
    EXPECT_EQ(codigo_do_erro(resultado.erro()), "sem-internet");
    EXPECT_NE(resultado.erro().texto.find("Timeout"), std::string::npos) << resultado.erro().texto;
    // The bounds check that the 1s limit really fired, with at least 900ms elapsed, and that
    // nothing waited for the stall or the whole slow body, with under 4s elapsed.
    EXPECT_GE(duracao, 900ms);
    EXPECT_LT(duracao, 4s);
  }
}

TEST_F(Download, ConexaoFechadaAntesDoFimEFalhaDeRede) {
  Resposta r;
  r.corpo = "0123456789";
  // The server announces 1000 bytes but sends only these 10, so the body ends short of its
  // declared length.
  r.tamanho_anunciado = 1000;
  servidor.responder("/cortada", r);
  auto resultado = obter("/cortada", 4096);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
  EXPECT_FALSE(resultado.erro().texto.empty());
}

// A body whose length cannot be known for sure, or whose end may be a cut rather than the
// server's own close, must never be taken as the whole resource.
TEST_F(Download, EnquadramentoMalformadoOuCorteSemAvisoEFalhaDeRede) {
  struct Caso {
    std::string nome;
    Enquadramento enquadramento;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    bool fechar_sem_aviso;
    // nullopt means the case must be refused as a network failure.
    std::optional<std::string> aceito;  // the body, when the answer is sound
  };
  const std::string dez = "0123456789";
  // The first two lengths do not fit, as 2^63 is outside the signed 64-bit range. Conflicting or
  // malformed lengths are refused, while repeats of one value are accepted, even with a different
  // header-name case. A body cut short without close_notify is refused, and Content-Length
  // together with Transfer-Encoding is refused. Complete framed bodies are accepted without
  // close_notify, but a read-until-close body needs close_notify.
  const Caso casos[] = {
      {"Content-Length acima de 2^64",
       Enquadramento::Cru,
       {{"Content-Length", "99999999999999999999"}},
       dez,
       false,
       std::nullopt},
      {"Content-Length de 2^63",
       Enquadramento::Cru,
       {{"Content-Length", "9223372036854775808"}},
       dez,
       false,
       std::nullopt},
      {"dois Content-Length, o maior primeiro",
       Enquadramento::Cru,
       {{"Content-Length", "10"}, {"Content-Length", "4"}},
       dez,
       false,
       std::nullopt},
      {"dois Content-Length, o menor primeiro",
       Enquadramento::Cru,
       {{"Content-Length", "4"}, {"Content-Length", "10"}},
       dez,
       false,
       std::nullopt},
      {"lista de valores diferentes",
       Enquadramento::Cru,
       {{"Content-Length", "10, 4"}},
       dez,
       false,
       std::nullopt},
      {"valor com lixo", Enquadramento::Cru, {{"Content-Length", "10x"}}, dez, false, std::nullopt},
      {"valor negativo", Enquadramento::Cru, {{"Content-Length", "-1"}}, dez, false, std::nullopt},
      {"valor vazio", Enquadramento::Cru, {{"Content-Length", ""}}, dez, false, std::nullopt},
      {"Content-Length repetido igual",
       Enquadramento::Cru,
       {{"Content-Length", "10"}, {"content-length", "10"}},
       dez,
       false,
       dez},
      {"lista do mesmo valor",
       Enquadramento::Cru,
       {{"Content-Length", "10 , 10"}},
       dez,
       false,
       dez},
      {"Content-Length cortado sem close_notify",
       Enquadramento::Cru,
       {{"Content-Length", "1000"}},
       dez,
       true,
       std::nullopt},
      {"pedacos cortados sem close_notify",
       Enquadramento::Cru,
       {{"Transfer-Encoding", "chunked"}},
       "a\r\n" + dez + "\r\n",
       true,
       std::nullopt},
      {"Content-Length junto de Transfer-Encoding",
       Enquadramento::Cru,
       {{"Transfer-Encoding", "chunked"}, {"Content-Length", "10"}},
       "a\r\n" + dez + "\r\n0\r\n\r\n",
       false,
       std::nullopt},
      {"Content-Length inteiro, sem close_notify",
       Enquadramento::Cru,
       {{"Content-Length", "10"}},
       dez,
       true,
       dez},
      {"pedacos inteiros, sem close_notify",
       Enquadramento::Cru,
       {{"Transfer-Encoding", "chunked"}},
       "a\r\n" + dez + "\r\n0\r\n\r\n",
       true,
       dez},
      {"ate fechar, sem close_notify", Enquadramento::AteFechar, {}, dez, true, std::nullopt},
      {"sem enquadramento, sem close_notify", Enquadramento::Cru, {}, dez, true, std::nullopt},
      {"ate fechar, com close_notify", Enquadramento::AteFechar, {}, dez, false, dez},
      {"sem enquadramento, com close_notify", Enquadramento::Cru, {}, dez, false, dez},
  };
  // Separate paths /malformada0 onward keep each case's answer apart.
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string caminho = "/malformada" + std::to_string(n++);
    Resposta r;
    r.enquadramento = c.enquadramento;
    r.cabecalhos = c.cabecalhos;
    // Each case on a connection of its own, whatever the case before left behind.
    r.cabecalhos.emplace_back("Connection", "close");
    r.corpo = c.corpo;
    r.fechar_sem_aviso = c.fechar_sem_aviso;
    servidor.responder(caminho, r);
    auto resultado = obter(caminho, 4096);
    if (c.aceito) {
      // An unexpected outcome records a failure and moves to the next case, so every case still
      // runs and a failed result is never dereferenced.
      if (!resultado.ok()) {
        ADD_FAILURE() << "recusado: " << texto_de_exibicao(resultado.erro());
        continue;
      }
      EXPECT_EQ(*resultado, bytes(*c.aceito));
    } else {
      if (resultado.ok()) {
        ADD_FAILURE() << "aceito: " << std::string(resultado->begin(), resultado->end());
        continue;
      }
      EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede) << texto_de_exibicao(resultado.erro());
      EXPECT_EQ(codigo_do_erro(resultado.erro()), "sem-internet");
      EXPECT_FALSE(resultado.erro().texto.empty());
    }
  }
  // A refused answer leaves the agent as usable as before.
  Resposta boa;
  boa.corpo = "inteira";
  servidor.responder("/boa", boa);
  // The agent must still download normally after all the refused answers.
  auto seguinte = obter("/boa", 4096);
  ASSERT_TRUE(seguinte.ok()) << texto_de_exibicao(seguinte.erro());
  EXPECT_EQ(*seguinte, bytes("inteira"));
}

TEST_F(Download, BytesAlemDoAnunciadoSaoDescartados) {
  Resposta r;
  r.corpo = "0123456789";
  // Ten bytes are sent after headers announcing only 4, so the client must stop at "0123".
  r.tamanho_anunciado = 4;
  servidor.responder("/excesso", r);
  Resposta depois;
  depois.corpo = "depois";
  servidor.responder("/depois", depois);

  auto resultado = obter("/excesso", 4096);
  ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
  EXPECT_EQ(*resultado, bytes("0123"));
  // The surplus must not be taken as the start of the next answer.
  auto seguinte = obter("/depois", 4096);
  ASSERT_TRUE(seguinte.ok()) << texto_de_exibicao(seguinte.erro());
  EXPECT_EQ(*seguinte, bytes("depois"));
}

// Four ways the handshake must fail: a certificate for another host; an authority the agent was
// not given; that same authority named through the OpenSSL and curl environment variables, which
// the agent must ignore; and no extra root, leaving only built-in roots that do not include the
// test authority.
TEST_F(Download, CertificadoNaoConfiavelERecusado) {
  AutoridadeTeste desconhecida("Autoridade desconhecida");
  const auto arquivo_ca = std::filesystem::path(::testing::TempDir()) / "ca-desconhecida.pem";
  // Writes the unknown authority's PEM to a temporary file, so the environment variables below
  // have something real to point at.
  std::ofstream(arquivo_ca) << desconhecida.certificado_pem();

  struct Caso {
    std::string nome;
    teste::ParPem identidade;
    bool raiz_de_teste;      // the agent trusts the test authority
    bool variaveis_openssl;  // the environment points OpenSSL at the unknown authority
  };
  const Caso casos[] = {
      {"certificado de outro host", autoridade.emitir({"outro.test"}), true, false},
      {"autoridade desconhecida", desconhecida.emitir({"lirno.test"}), true, false},
      {"autoridade desconhecida no ambiente", desconhecida.emitir({"lirno.test"}), true, true},
      {"so as raizes embutidas", autoridade.emitir({"lirno.test"}), false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Declared inside the loop, so the environment is restored at the end of each case and the
    // next case starts from it untouched.
    VariaveisTemporarias variaveis;
    if (c.variaveis_openssl) {
      variaveis.definir("SSL_CERT_FILE", arquivo_ca.string());
      // The directory variable gets the folder holding the PEM file.
      variaveis.definir("SSL_CERT_DIR", arquivo_ca.parent_path().string());
      variaveis.definir("CURL_CA_BUNDLE", arquivo_ca.string());
    }
    // A separate server per case, presenting that case's certificate.
    ServidorTls outro(c.identidade);
    ASSERT_TRUE(outro.ativo()) << outro.falha();
    Resposta r;
    r.corpo = "segredo";
    outro.responder("/x", r);
    OpcoesAgente o;
    // Without this option the agent has only its built-in roots.
    if (c.raiz_de_teste) o.raiz_extra = autoridade.certificado_pem();
    o.conectar_a = {outro.conectar_a("lirno.test")};
    auto cliente = criar_agente(o);

    auto resultado = baixar(*cliente, "https://lirno.test/x", 1024);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
    // Refused in the TLS handshake, not for want of a connection.
    EXPECT_NE(resultado.erro().texto.find("SSL"), std::string::npos) << resultado.erro().texto;
    // One TCP connection and no HTTP request: the refusal happened between connecting and sending.
    EXPECT_EQ(outro.conexoes(), 1u);
    EXPECT_EQ(outro.pedidos(), 0u);
  }
}

// Creating an agent parses no certificate, not even its extra root: the first handshake
// does, once for the agent.
TEST_F(Download, CriarUmAgenteNaoLeCertificadoAteOPrimeiroApertoDeMao) {
  Resposta r;
  r.corpo = "ok";
  // Connection: close forces a new handshake on each download, so each one asks the trust store
  // again.
  r.cabecalhos = {{"Connection", "close"}};
  servidor.responder("/x", r);
  const auto antes = raizes_lidas();
  auto cliente = criar_agente(opcoes());
  EXPECT_EQ(raizes_lidas(), antes);
  // After each of the first two downloads, at least the extra root must have been parsed. The
  // upper bound allows one extra root plus an eighth of the built-in index, well short of parsing
  // every built-in root.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    auto resultado = baixar(*cliente, "https://lirno.test/x", 1024);
    ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
    EXPECT_GE(raizes_lidas() - antes, 1u);
    EXPECT_LE(raizes_lidas() - antes, 1u + indice_das_raizes().size() / 8);
  }
  // Taken after both loop downloads. The third handshake must parse nothing new, as the store
  // keeps what it has already read.
  const auto depois_do_primeiro = raizes_lidas();
  ASSERT_TRUE(baixar(*cliente, "https://lirno.test/x", 1024).ok());
  EXPECT_EQ(raizes_lidas(), depois_do_primeiro);
  // Three downloads over Connection: close give three separate handshakes.
  EXPECT_EQ(servidor.apertos_de_mao(), 3u);
}

// A handshake parses only the built-in roots that share the name hash of the issuer the
// chain asks for, once per agent.
TEST_F(Download, RaizesEmbutidasSoSaoLidasQuandoUmaCadeiaPedePeloNome) {
  const auto indice = indice_das_raizes();
  ASSERT_FALSE(indice.empty());
  const RaizEmbutida real = indice.front();
  // Cuts this root's PEM text out of the embedded bundle using the index entry's offset and
  // length.
  const std::string pem(raizes_embutidas().substr(real.inicio, real.tamanho));
  // The number of built-in roots that share the chosen root's name hash. Exactly these should be
  // parsed when a chain names that issuer.
  const auto com_o_hash = static_cast<std::uint64_t>(
      std::count_if(indice.begin(), indice.end(),
                    [&](const RaizEmbutida& r) { return r.hash_do_nome == real.hash_do_nome; }));
  // The server's chain names a real root as its issuer, but that root never signed it.
  const auto impostora = AutoridadeTeste::com_nome_de(pem);
  ServidorTls outro(impostora->emitir({"lirno.test"}));
  ASSERT_TRUE(outro.ativo()) << outro.falha();

  const auto antes = raizes_lidas();
  OpcoesAgente o;
  // No extra root here, so every parse counted below comes from the built-in roots.
  o.conectar_a = {outro.conectar_a("lirno.test")};
  auto cliente = criar_agente(o);
  EXPECT_EQ(raizes_lidas(), antes);

  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    auto resultado = baixar(*cliente, "https://lirno.test/x", 1024);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
    EXPECT_NE(resultado.erro().texto.find("SSL"), std::string::npos) << resultado.erro().texto;
    // Both attempts leave the same total, so the second handshake re-parses nothing: roots are
    // read once per agent.
    EXPECT_EQ(raizes_lidas() - antes, com_o_hash);
  }
  EXPECT_EQ(outro.pedidos(), 0u);
}

TEST_F(Download, VariaveisDeProxySaoIgnoradas) {
  // Every proxy variable points at a refused loopback port, so any download routed through a proxy
  // would fail.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(porta_morta());
  VariaveisTemporarias variaveis;
  for (const char* nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
    variaveis.definir(nome, proxy);
  }
  // An empty NO_PROXY exempts no host, so only ignoring the proxy variables lets the download
  // succeed.
  variaveis.definir("NO_PROXY", "");
  variaveis.definir("no_proxy", "");
  Resposta r;
  r.corpo = "direto";
  servidor.responder("/x", r);

  // Built after the variables are set, so they are in force whether the agent reads the
  // environment at creation or at download time.
  auto novo = criar_agente(opcoes());
  auto resultado = baixar(*novo, "https://lirno.test/x", 1024);
  ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
  EXPECT_EQ(*resultado, bytes("direto"));
}

TEST_F(Download, EnderecoQueNaoSeResolveEFalhaDeRede) {
  // A label longer than 63 bytes is refused inside the resolver, so no query leaves the machine.
  const std::string host = std::string(70, 'a') + ".lirno.test";
  auto resultado = baixar(*agente, "https://" + host + "/catalogo.json", 1024);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
  EXPECT_EQ(codigo_do_erro(resultado.erro()), "sem-internet");
  EXPECT_FALSE(resultado.erro().texto.empty());
}

TEST_F(Download, SoHttpsEAceito) {
  auto cliente = criar_agente([&] {
    auto o = opcoes();
    // Maps lirno.test port 80 to the loopback server, so a plain-HTTP attempt would have had
    // somewhere to connect. Zero connections then shows the scheme was refused before dialling.
    o.conectar_a.push_back("lirno.test:80:127.0.0.1:" + std::to_string(servidor.porta()));
    return o;
  }());
  auto resultado = baixar(*cliente, "http://lirno.test/x", 1024);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro().tipo, TipoErro::Rede);
  EXPECT_EQ(servidor.conexoes(), 0u);
}

TEST_F(Download, VariosDownloadsUsamUmaSoConexao) {
  // The four paths with their own ceilings, from 1 MiB down to 4 KiB.
  const std::pair<std::string, std::uint64_t> arquivos[] = {
      {"/catalogo.json", 1'048'576},
      {"/catalogo.json.minisig", 16'384},
      {"/catalogo.json.cert", 4'096},
      {"/catalogo.json.cert.minisig", 16'384},
  };
  for (const auto& [caminho, teto] : arquivos) {
    Resposta r;
    r.corpo = "conteudo de " + caminho;
    servidor.responder(caminho, r);
  }
  for (const auto& [caminho, teto] : arquivos) {
    auto resultado = obter(caminho, teto);
    ASSERT_TRUE(resultado.ok()) << caminho << ": " << texto_de_exibicao(resultado.erro());
    EXPECT_EQ(*resultado, bytes("conteudo de " + caminho));
  }
  // Four requests over a single connection and one handshake: the agent keeps the connection open
  // between downloads.
  EXPECT_EQ(servidor.pedidos(), 4u);
  EXPECT_EQ(servidor.conexoes(), 1u);
  EXPECT_EQ(servidor.apertos_de_mao(), 1u);
}

TEST_F(Download, AgenteCompartilhadoEntreThreads) {
  for (int i = 0; i < 4; ++i) {
    Resposta r;
    // The same index and size always give the same body, so each thread rebuilds its expected
    // bytes independently.
    r.corpo = teste::gerar_corpo(static_cast<std::uint64_t>(i), 50'000);
    servidor.responder("/t" + std::to_string(i), r);
  }
  std::vector<std::thread> threads;
  // One slot per thread, so no two threads ever write the same counter.
  std::vector<int> falhas(4, 0);
  for (int i = 0; i < 4; ++i) {
    // i is captured by value so each thread keeps its own index; everything else is shared by
    // reference and outlives the joins.
    threads.emplace_back([&, i] {
      const auto esperado = bytes(teste::gerar_corpo(static_cast<std::uint64_t>(i), 50'000));
      for (int vez = 0; vez < 5; ++vez) {
        auto resultado = obter("/t" + std::to_string(i), 50'000);
        if (!resultado.ok() || *resultado != esperado) ++falhas[static_cast<std::size_t>(i)];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(falhas, std::vector<int>(4, 0));
  // 4 threads times 5 downloads each gives 20 requests.
  EXPECT_EQ(servidor.pedidos(), 20u);
}

// The embedded roots must begin with the exact bytes of the bundle file the build used; only a
// prefix is compared, so the embedded text may continue past it.
TEST(RaizesEmbutidas, SaoOPacoteDoSistemaDaConstrucao) {
  std::ifstream arquivo(LIRNO_PACOTE_RAIZES_PEM, std::ios::binary);
  ASSERT_TRUE(arquivo) << "pacote de raízes ausente";
  std::stringstream conteudo;
  conteudo << arquivo.rdbuf();
  const std::string pacote = conteudo.str();
  ASSERT_FALSE(pacote.empty());
  EXPECT_EQ(raizes_embutidas().substr(0, pacote.size()), pacote);
}

}  // namespace
}  // namespace lirno::rede
