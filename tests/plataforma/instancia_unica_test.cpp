// Tests: the single-instance lock and socket: the framing and its caps, one primary per
// folder, a hand-over acknowledged, a peer of another user dropped (through the credential
// seam), malformed or oversized messages dropped, and a start with nobody to hand to.
#include "plataforma/instancia_unica.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

TEST(InstanciaUnica, Enquadramento) {
  const MensagemDeInstancia m{"/home/u", {"/x/lnlauncher-app.exe", "--atualizar", "", "ç"}};
  const auto bytes = codificar_mensagem(m);
  ASSERT_TRUE(bytes);
  ASSERT_GE(bytes->size(), 4u);
  const std::string corpo = bytes->substr(4);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[0]) | static_cast<unsigned char>((*bytes)[1]) << 8,
            static_cast<int>(corpo.size()));
  EXPECT_EQ(decodificar_corpo(corpo), m);
  EXPECT_EQ(decodificar_corpo(codificar_mensagem({"", {}})->substr(4)),
            (MensagemDeInstancia{"", {}}));

  // Malformed bodies: truncated, trailing bytes, a length past the end, no texts at all.
  EXPECT_FALSE(decodificar_corpo(corpo.substr(0, corpo.size() - 1)));
  EXPECT_FALSE(decodificar_corpo(corpo + "x"));
  EXPECT_FALSE(decodificar_corpo(std::string("\x01\0\0\0\xff\0\0\0", 8)));
  EXPECT_FALSE(decodificar_corpo(std::string("\0\0\0\0", 4)));
  EXPECT_FALSE(decodificar_corpo(""));

  // The caps: total size and number of texts.
  EXPECT_FALSE(codificar_mensagem({"", {std::string(kTetoMensagemDeInstancia, 'a')}}));
  EXPECT_FALSE(codificar_mensagem({"", std::vector<std::string>(kTetoTextosDeInstancia, "a")}));
  EXPECT_TRUE(codificar_mensagem({"", std::vector<std::string>(kTetoTextosDeInstancia - 1, "a")}));
}

// A primary in a thread of the test; `aguardar` answers at most one message.
struct Primaria {
  std::unique_ptr<InstanciaPrimaria> p;
  std::future<std::optional<MensagemDeInstancia>> recebida;
  explicit Primaria(const fs::path& pasta, LerCredencial ler = credencial_do_par) {
    auto r = InstanciaPrimaria::tentar(pasta, std::move(ler));
    EXPECT_TRUE(r);
    if (r) p = std::move(*r);
    EXPECT_NE(p, nullptr);
    if (p) recebida = std::async(std::launch::async, [this] { return p->aguardar(); });
  }
};

TEST(InstanciaUnica, SegundaEntregaAPrimaria) {
  teste::PastaTemporaria pasta;
  Primaria primaria(pasta.caminho());
  // The lock decides: a second attempt in the same folder is no primary.
  auto segunda = InstanciaPrimaria::tentar(pasta.caminho());
  ASSERT_TRUE(segunda);
  EXPECT_EQ(*segunda, nullptr);

  const MensagemDeInstancia m{"/trabalho",
                              {"/x/lnlauncher-app.exe", "lirno-launcher://abrir?app=lntarso"}};
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), m), Entrega::Entregue);
  EXPECT_EQ(primaria.recebida.get(), m);
  EXPECT_EQ(fs::status(pasta / kArquivoSocketInstancia).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(InstanciaUnica, OutroUsuarioEDescartado) {
  teste::PastaTemporaria pasta;
  std::atomic<int> conexoes{0};
  // The first connection claims to be another user's, the second this user's.
  Primaria primaria(pasta.caminho(), [&](int) -> std::optional<uid_t> {
    return ++conexoes == 1 ? ::getuid() + 1 : ::getuid();
  });
  const MensagemDeInstancia estranha{"/outro", {"/x/lnlauncher-app.exe", "--abrir", "lnselo"}};
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), estranha), Entrega::SemPrimaria);
  const MensagemDeInstancia m{"/eu", {"/x/lnlauncher-app.exe"}};
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), m), Entrega::Entregue);
  EXPECT_EQ(primaria.recebida.get(), m);
  EXPECT_EQ(conexoes.load(), 2);
}

// Raw bytes to the primary, as a client that does not follow the framing would send.
void enviar_cru(const fs::path& pasta, const std::string& bytes) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string caminho = (pasta / kArquivoSocketInstancia).string();
  std::memcpy(a.sun_path, caminho.c_str(), caminho.size() + 1);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  (void)::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  char c;
  // Dropped: the primary closes without an acknowledgement.
  EXPECT_EQ(::recv(s, &c, 1, 0), 0);
  ::close(s);
}

TEST(InstanciaUnica, MensagensMalFormadasSaoDescartadas) {
  teste::PastaTemporaria pasta;
  Primaria primaria(pasta.caminho());
  enviar_cru(pasta.caminho(), std::string("\xff\xff\xff\x7f", 4));      // over the cap, unread
  enviar_cru(pasta.caminho(), std::string("\x04\0\0\0\x02\0\0\0", 8));  // two texts, none there
  enviar_cru(pasta.caminho(), std::string("\x02\0", 2));                // cut short
  const MensagemDeInstancia m{"/eu", {"/x/lnlauncher-app.exe", "--bandeja"}};
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), m), Entrega::Entregue);
  EXPECT_EQ(primaria.recebida.get(), m);
}

TEST(InstanciaUnica, SemPrimariaDepoisDeBreveEspera) {
  teste::TempoFalso tempo;
  teste::PastaTemporaria pasta;
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), {"/", {"x"}}), Entrega::SemPrimaria);
  // A few short tries while a primary might still be starting, none of them real.
  EXPECT_EQ(tempo.pausas().size(), 19u);
  EXPECT_EQ(tempo.total(), std::chrono::milliseconds(1900));

  // A socket left behind by a primary that died: the next primary takes its place.
  {
    auto morta = InstanciaPrimaria::tentar(pasta.caminho());
    ASSERT_TRUE(morta);
  }
  ASSERT_TRUE(fs::exists(pasta / kArquivoSocketInstancia));
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), {"/", {"x"}}), Entrega::SemPrimaria);
  Primaria nova(pasta.caminho());
  EXPECT_EQ(entregar_a_primaria(pasta.caminho(), {"/", {"y"}}), Entrega::Entregue);
  EXPECT_EQ(nova.recebida.get(), (MensagemDeInstancia{"/", {"y"}}));
}

TEST(InstanciaUnica, CaminhoLongoDemais) {
  teste::PastaTemporaria pasta;
  const fs::path funda = pasta / std::string(120, 'p');
  fs::create_directories(funda);
  auto r = InstanciaPrimaria::tentar(funda);
  EXPECT_FALSE(r);
  EXPECT_EQ(entregar_a_primaria(funda, {"/", {"x"}}), Entrega::SemPrimaria);
}

}  // namespace
}  // namespace lirno::plataforma
