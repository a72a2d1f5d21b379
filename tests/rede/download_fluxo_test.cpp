// Tests: a body handed to a receiver as it arrives, with the announced length first.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nucleo/rede/download.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace lirno::rede {
namespace {

using namespace std::chrono_literals;
using teste::Enquadramento;
using teste::Resposta;

// Records every call; can refuse the start or the n-th piece.
class Gravador final : public ReceptorDeCorpo {
 public:
  // Counts each start and keeps the announced length; antes_de_bytes is true only while no piece
  // has been stored yet, which is how the tests check that the length comes before the bytes.
  // Returning aceitar_comeco as false refuses the download before any piece.
  bool comecar(std::optional<std::uint64_t> tamanho) override {
    ++comecos;
    anunciado = tamanho;
    antes_de_bytes = corpo.empty();
    return aceitar_comeco;
  }
  bool receber(std::span<const std::uint8_t> bytes) override {
    if (comecos == 0) recebeu_antes_do_comeco = true;
    // Post-increment compares the old count, so recusar_pedaco 2 refuses the third call after two
    // pieces were stored; pedacos still grows on the refused call.
    if (pedacos++ == recusar_pedaco) return false;
    corpo.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }

  int comecos = 0;
  std::optional<std::uint64_t> anunciado;
  bool antes_de_bytes = false;
  bool recebeu_antes_do_comeco = false;
  bool aceitar_comeco = true;
  int pedacos = 0;
  // -1 never matches, since pedacos starts at 0 and only grows, so by default no piece is refused.
  int recusar_pedaco = -1;
  std::string corpo;
};

class DownloadFluxo : public ::testing::Test {
 protected:
  // Without a running server every request would fail, so the test stops here with the server's
  // own failure text.
  void SetUp() override { ASSERT_TRUE(servidor.ativo()) << servidor.falha(); }

  Resultado<void> obter(const std::string& caminho, std::uint64_t teto, Gravador& g) {
    return baixar_para(*agente, "https://lirno.test" + caminho, teto, g);
  }

  // The agent trusts the test authority's certificate as an extra root and points lirno.test at
  // the local server, so the https address below reaches it.
  std::shared_ptr<Agente> criar() {
    OpcoesAgente o;
    o.raiz_extra = autoridade.certificado_pem();
    o.conectar_a = {servidor.conectar_a("lirno.test")};
    o.tempo_conexao = 5s;
    o.tempo_total = 20s;
    return criar_agente(o);
  }

  teste::AutoridadeTeste autoridade;
  teste::ServidorTls servidor{autoridade.emitir({"lirno.test"})};
  // Members are built in declaration order: the server needs the certificate the authority issues,
  // and the agent needs both, so this order must stay.
  std::shared_ptr<Agente> agente = criar();
};

TEST_F(DownloadFluxo, TamanhoAnunciadoAntesDosBytesEmCadaEnquadramento) {
  struct Caso {
    Enquadramento enquadramento;
    std::optional<std::uint64_t> anunciado;
  };
  // Only the length-framed response announces 200'000; chunked and close-delimited bodies reach
  // comecar with no length.
  const Caso casos[] = {
      {Enquadramento::Tamanho, 200'000},
      {Enquadramento::Pedacos, std::nullopt},
      {Enquadramento::AteFechar, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.enquadramento));
    Resposta r;
    r.corpo_gerado = 200'000;
    r.enquadramento = c.enquadramento;
    // 7000-byte pieces split the 200'000 bytes into many writes, which is what makes pedacos
    // greater than 1.
    r.tamanho_pedaco = 7000;
    servidor.responder("/pacote.zip", r);
    Gravador g;
    auto resultado = obter("/pacote.zip", 200'000, g);
    ASSERT_TRUE(resultado.ok()) << texto_de_exibicao(resultado.erro());
    EXPECT_EQ(g.comecos, 1);
    EXPECT_TRUE(g.antes_de_bytes);
    EXPECT_FALSE(g.recebeu_antes_do_comeco);
    EXPECT_EQ(g.anunciado, c.anunciado);
    EXPECT_EQ(g.corpo, teste::gerar_corpo(0, 200'000));
    EXPECT_GT(g.pedacos, 1) << "the body arrives in pieces";
  }
}

TEST_F(DownloadFluxo, NadaChegaAoReceptorQuandoOStatusNaoE200) {
  Resposta r;
  r.status = 404;
  r.corpo = "não existe";
  servidor.responder("/pacote.zip", r);
  Gravador g;
  auto resultado = obter("/pacote.zip", 1000, g);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro().tipo, TipoErro::NaoEncontrado);
  EXPECT_EQ(g.comecos, 0);
  EXPECT_EQ(g.pedacos, 0);
}

TEST_F(DownloadFluxo, AnuncioAlemDoTetoChegaMasOsBytesParamNoTeto) {
  Resposta r;
  r.corpo_gerado = 100'000;
  r.tamanho_pedaco = 1000;
  servidor.responder("/pacote.zip", r);
  Gravador g;
  // The ceiling of 10'000 is below the 100'000 announced: comecar still sees the announcement, but
  // at most 10'000 bytes are stored before TamanhoExcedido.
  auto resultado = obter("/pacote.zip", 10'000, g);
  ASSERT_FALSE(resultado.ok());
  EXPECT_EQ(resultado.erro().tipo, TipoErro::TamanhoExcedido);
  EXPECT_EQ(g.anunciado, 100'000u);
  EXPECT_LE(g.corpo.size(), 10'000u);
}

TEST_F(DownloadFluxo, ReceptorSemMemoriaEncerraComoFaltaDeMemoria) {
  Resposta r;
  r.corpo_gerado = 50'000;
  r.tamanho_pedaco = 1000;
  servidor.responder("/pacote.zip", r);
  // A refusal at the start and a refusal of a later piece both end as the same Sistema error about
  // lack of memory.
  for (const bool no_comeco : {true, false}) {
    Gravador g;
    if (no_comeco) {
      g.aceitar_comeco = false;
    } else {
      g.recusar_pedaco = 2;
    }
    auto resultado = obter("/pacote.zip", 50'000, g);
    ASSERT_FALSE(resultado.ok());
    EXPECT_EQ(resultado.erro(), Erro(TipoErro::Sistema, "memória insuficiente para o download"));
    if (no_comeco) {
      EXPECT_EQ(g.pedacos, 0);
    }
  }
  // The agent is still sound for the next download.
  Gravador g;
  // The same agent that served the two refused downloads must still deliver the whole body.
  ASSERT_TRUE(obter("/pacote.zip", 50'000, g).ok());
  EXPECT_EQ(g.corpo, teste::gerar_corpo(0, 50'000));
}

TEST_F(DownloadFluxo, BaixarContinuaDevolvendoOCorpoInteiro) {
  Resposta r;
  r.corpo_gerado = 70'000;
  r.enquadramento = Enquadramento::Pedacos;
  servidor.responder("/pacote.zip", r);
  // baixar returns the collected body, compared byte for byte with the generated content.
  auto corpo = baixar(*agente, "https://lirno.test/pacote.zip", 70'000);
  ASSERT_TRUE(corpo.ok());
  const std::string esperado = teste::gerar_corpo(0, 70'000);
  EXPECT_EQ(std::string(corpo->begin(), corpo->end()), esperado);
}

}  // namespace
}  // namespace lirno::rede
