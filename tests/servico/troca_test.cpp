// Tests: the service's slots of the launcher's replacement and of the records, through the
// facade of a real service.
#include <gtest/gtest.h>

#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/processos.hpp"
#include "tests/apoio/servico_teste.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

const std::string kToken = "00112233445566778899aabbccddeeff";

TEST(ServicoTroca, ConfirmacaoValeMesmoQuandoORestoFalha) {
  teste::ServicoDeTeste t;
  Fachada& f = t.servico();
  teste::gravar(t.pasta_estado() / "launcher-troca-pendente", kToken + ":1.2.0");
  // The state cannot be read, so this launcher's own rewrite after the confirmation fails:
  // the old process already sees the confirmation, so the answer must still be yes.
  teste::gravar(t.pasta_estado() / "estado.json", "{}");
  pf::injetar_falha(pf::OpArquivo::Ler, pf::codigo::kAcessoNegado, 100, "estado.json");
  auto r = f.confirmar_troca("1.2.0", kToken, "1.2.0");
  pf::limpar_falhas();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_EQ(t.ler_estado("launcher-pronto"), "1.2.0");
  EXPECT_FALSE(fs::exists(t.pasta_estado() / "launcher-troca-pendente"));

  // A foreign token: no, and nothing changes.
  teste::gravar(t.pasta_estado() / "launcher-troca-pendente", kToken + ":1.3.0");
  r = f.confirmar_troca("1.3.0", std::string(32, 'f'), "1.3.0");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_EQ(t.ler_estado("launcher-pronto"), "1.2.0");

  // The Estado folder cannot be made: a system error for the caller.
  pf::injetar_falha(pf::OpArquivo::CriarPasta, pf::codigo::kAcessoNegado);
  r = f.confirmar_troca("1.3.0", kToken, "1.3.0");
  pf::limpar_falhas();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"arquivo-em-uso", {}}));
}

TEST(ServicoTroca, PartidaPelaFachada) {
  teste::ServicoDeTeste t;
  Fachada& f = t.servico();
  const fs::path pasta = t.ambiente().pasta_base.parent_path() / "Lirno Launcher";
  const fs::path exe = pasta / "lnlauncher-app.exe";
  teste::gravar(exe, "novo");
  teste::gravar(exe.string() + ".old", "velho");
  pf::injetar_falha_troca(pf::OpArquivoTroca::Ligar, pf::codigo::kEmUso);
  auto r = f.verificar_troca_na_partida(exe, "1.0.0");
  pf::limpar_falhas_troca();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"arquivo-em-uso", {}}));
  r = f.verificar_troca_na_partida(exe, "1.0.0");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_EQ(teste::ler(exe), "velho");
  EXPECT_EQ(t.ler_estado("launcher-tentado"), "1.0.0");
}

TEST(ServicoTroca, RegistroPelaFachada) {
  teste::ServicoDeTeste t;
  t.configuracao().versao = "1.0.3";
  t.reiniciar();
  Fachada& f = t.servico();
  teste::gravar(t.pasta_estado() / "launcher-pronto", "1.0.1\n");
  const std::string texto = f.texto_do_registro();
  EXPECT_TRUE(texto.starts_with("Lirno Launcher 1.0.3\n\n== erros.txt ==\n")) << texto;
  EXPECT_TRUE(texto.ends_with("\n== marcas ==\ntentado= pronto=1.0.1\n")) << texto;

  pf::definir_abridor((t.ambiente().pasta_base / "sem-abridor").string());
  auto r = f.abrir_pasta_do_registro();
  pf::definir_abridor("");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), (ErroComando{"sistema", {}}));
}

}  // namespace
}  // namespace lirno::servico
