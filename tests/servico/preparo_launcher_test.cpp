// Tests: staging the launcher's new version through the facade of a real service, against
// signed catalogs and packages served on the loopback.
#include <gtest/gtest.h>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using apps::teste_instalacao::CenarioInstalacao;
using teste::Json;

// A catalog's launcher entry and the package it names.
struct Lancamento {
  std::string versao = "1.0.1";
  std::string versao_minima = "0.1.0";
  // The entry's key; nothing leaves the root keys to verify.
  std::optional<std::string> chave = teste::chave_do_app().publica_base64;
  teste::OpcoesPacote opcoes = {};
  // Changes the entry's package record after it was made.
  std::function<void(Json&)> mudar_pacote = {};
};

teste::OpcoesPacote assinado_por(const teste::ChaveTeste& chave) {
  teste::OpcoesPacote o;
  o.chave = &chave;
  return o;
}
teste::OpcoesPacote com_comentario(const std::string& comentario) {
  teste::OpcoesPacote o;
  o.comentario = comentario;
  return o;
}

std::string exe_do_launcher(const std::string& versao) { return "MZ launcher " + versao; }

class PreparoDoLauncher : public CenarioInstalacao {
 protected:
  Fachada& f() { return t.servico(); }

  // Serves a catalog with this launcher entry and its package; the operations fetch it.
  void servir(const Lancamento& l) {
    const teste::PacoteTeste p = teste::pacote_assinado(
        "launcher", l.versao,
        {{"lnlauncher-app.exe", exe_do_launcher(l.versao)}, {"leia.txt", "leia"}},
        "lnlauncher-app.exe", l.opcoes);
    Json cat = teste::catalogo_de_teste(numero_++);
    Json& e = cat["launcher"];
    e["versao"] = l.versao;
    e["versao_minima"] = l.versao_minima;
    if (l.chave) e["chave_publica"] = *l.chave;
    e["plataformas"]["windows-x86_64"] = p.registro;
    if (l.mudar_pacote) l.mudar_pacote(e["plataformas"]["windows-x86_64"]);
    t.servir(teste::assinado_pela_raiz(cat));
    teste::servir_pacote(t.servidor(), p);
  }

  std::string erros() {
    const fs::path p = pasta_estado() / "erros.txt";
    return fs::exists(p) ? teste::ler(p) : "";
  }

  std::uint64_t numero_ = 100;
};

TEST_F(PreparoDoLauncher, PreparaAVersaoNovaQueOCatalogoAcabouDeTrazer) {
  // Served only: the staging's own refresh has to fetch it.
  servir({});
  auto r = f().preparar_troca();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  ASSERT_TRUE(r->has_value());
  const LauncherPreparado& p = **r;
  EXPECT_EQ(p.versao, "1.0.1");
  EXPECT_EQ(p.pasta_estado, pasta_estado());
  EXPECT_EQ(p.executavel.filename(), "lnlauncher-app.exe");
  EXPECT_EQ(p.executavel.parent_path().parent_path(), preparo());
  EXPECT_EQ(teste::ler(p.executavel), exe_do_launcher("1.0.1"));
  EXPECT_EQ(teste::ler(p.executavel.parent_path() / "leia.txt"), "leia");
  EXPECT_EQ(p.sha256, calcular_sha256(exe_do_launcher("1.0.1")));
  // Staging marks nothing: trying is the swap's business.
  EXPECT_FALSE(fs::exists(pasta_estado() / "launcher-tentado"));
  EXPECT_EQ(erros(), "");

  // The manual fallback stages it again, in a folder of its own, and answers the executable.
  auto caminho = f().preparar_launcher();
  ASSERT_TRUE(caminho.ok()) << caminho.erro().codigo;
  EXPECT_NE(fs::path(*caminho), p.executavel);
  EXPECT_EQ(fs::path(*caminho).filename(), "lnlauncher-app.exe");
  EXPECT_EQ(teste::ler(*caminho), exe_do_launcher("1.0.1"));
  EXPECT_EQ(em_preparo().size(), 2u);
}

TEST_F(PreparoDoLauncher, UmLauncherAbaixoDoMinimoEJustamenteOQueAtualiza) {
  servir({.versao = "1.1.0", .versao_minima = "1.1.0"});
  auto r = f().preparar_troca();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->versao, "1.1.0");
}

TEST_F(PreparoDoLauncher, ChaveDoCatalogoSoValeQuandoListadaNaConfiguracao) {
  // No key in the entry: the root keys verify the package.
  servir({.chave = std::nullopt, .opcoes = assinado_por(teste::chave_raiz())});
  auto r = f().preparar_launcher();
  EXPECT_TRUE(r.ok()) << r.erro().codigo;

  // A key the build does not list is not taken: the package it signed is refused.
  servir({.chave = teste::chave_estranha().publica_base64,
          .opcoes = assinado_por(teste::chave_estranha())});
  r = f().preparar_launcher();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo, "assinatura");
}

TEST_F(PreparoDoLauncher, SemVersaoNovaNadaParaTrocarEOManualDizPorque) {
  for (const std::string versao : {"1.0.0", "0.9.9"}) {
    SCOPED_TRACE(versao);
    servir({.versao = versao});
    auto troca = f().preparar_troca();
    ASSERT_TRUE(troca.ok()) << troca.erro().codigo;
    EXPECT_FALSE(troca->has_value());
    auto manual = f().preparar_launcher();
    ASSERT_FALSE(manual.ok());
    EXPECT_EQ(manual.erro().codigo, "sem-versao-nova");
  }
  EXPECT_EQ(erros(), "");
  EXPECT_TRUE(em_preparo().empty());
}

TEST_F(PreparoDoLauncher, VersaoJaTentadaNaoEPreparadaDeNovoPelaTroca) {
  servir({});
  teste::gravar(pasta_estado() / "launcher-tentado", "1.0.1\n");
  const std::size_t pedidos = t.servidor().pedidos();
  auto r = f().preparar_troca();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_FALSE(r->has_value());
  EXPECT_TRUE(em_preparo().empty());
  // Only the catalog's files were fetched, not the package.
  for (const auto& p : t.servidor().pedidos_recebidos())
    EXPECT_TRUE(p.alvo.starts_with("/catalogo.json")) << p.alvo;
  EXPECT_GT(t.servidor().pedidos(), pedidos);

  // The user's own request is not held back by the swap's marker.
  EXPECT_TRUE(f().preparar_launcher().ok());

  // An older version tried does not hold back a newer one.
  teste::gravar(pasta_estado() / "launcher-tentado", "1.0.0");
  r = f().preparar_troca();
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_TRUE(r->has_value());
}

// A package that fails a check: the swap's staging records the failure under the launcher's
// update, the manual one records nothing; neither leaves a staging folder behind.
TEST_F(PreparoDoLauncher, PacoteRecusadoNaoDeixaPreparo) {
  struct Caso {
    const char* nome;
    Lancamento lancamento;
    std::string_view codigo;
  };
  const std::vector<Caso> casos = {
      {"resumo", {.mudar_pacote = [](Json& p) { p["sha256"] = std::string(64, 'c'); }}, "hash"},
      {"tamanho",
       {.mudar_pacote = [](Json& p) { p["tamanho"] = p["tamanho"].get<std::uint64_t>() - 1; }},
       "tamanho"},
      {"executavel",
       {.mudar_pacote = [](Json& p) { p["sha256_executavel"] = std::string(64, 'c'); }},
       "hash"},
      {"comentario de outro app",
       {.opcoes = com_comentario("lirno id=editor versao=1.0.1")},
       "assinatura"},
      {"comentario de outra versao",
       {.opcoes = com_comentario("lirno id=launcher versao=1.0.2")},
       "assinatura"},
      {"chave que o catalogo nao nomeia",
       {.opcoes = assinado_por(teste::chave_estranha())},
       "assinatura"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove(pasta_estado() / "erros.txt");
    servir(c.lancamento);
    auto troca = f().preparar_troca();
    ASSERT_FALSE(troca.ok());
    EXPECT_EQ(troca.erro().codigo, c.codigo);
    const std::string registro = erros();
    EXPECT_NE(registro.find(" op=atualizar-launcher app=launcher codigo=" + std::string(c.codigo)),
              std::string::npos)
        << registro;
    EXPECT_TRUE(f().motivo_da_ultima_falha().has_value());

    auto manual = f().preparar_launcher();
    ASSERT_FALSE(manual.ok());
    EXPECT_EQ(manual.erro().codigo, c.codigo);
    EXPECT_EQ(erros(), registro);
    EXPECT_TRUE(em_preparo().empty());
  }
}

TEST(PreparoDoLauncherSemCatalogo, NaoHaTrocaEOManualDizPorque) {
  teste::ServicoDeTeste vazio;  // nothing served: the refresh fails and nothing is saved
  auto troca = vazio.servico().preparar_troca();
  ASSERT_TRUE(troca.ok()) << troca.erro().codigo;
  EXPECT_FALSE(troca->has_value());
  auto manual = vazio.servico().preparar_launcher();
  ASSERT_FALSE(manual.ok());
  EXPECT_EQ(manual.erro().codigo, "lista-nao-valida");
}

TEST_F(PreparoDoLauncher, CatalogoVencidoOuRelogioAtrasadoRecusam) {
  servir({});
  ASSERT_TRUE(f().visao(true).ok());
  struct Caso {
    std::uint64_t agora;
    std::string_view codigo;
    std::string detalhe;
  };
  const std::vector<Caso> casos = {
      {teste::kEmitido + 8 * teste::kDia, "lista-nao-valida", "vencido"},
      {t.configuracao().emitido_minimo - 2 * teste::kDia, "relogio", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.agora);
    fs::remove(pasta_estado() / "erros.txt");
    t.relogio(c.agora);
    auto troca = f().preparar_troca();
    ASSERT_FALSE(troca.ok());
    EXPECT_EQ(troca.erro().codigo, c.codigo);
    EXPECT_NE(erros().find("op=atualizar-launcher"), std::string::npos);
    EXPECT_NE(erros().find(c.detalhe), std::string::npos) << erros();
    auto manual = f().preparar_launcher();
    ASSERT_FALSE(manual.ok());
    EXPECT_EQ(manual.erro().codigo, c.codigo);
    EXPECT_TRUE(em_preparo().empty());
  }
}

TEST_F(PreparoDoLauncher, ContextoQueNaoAbreVoltaSemRegistro) {
  servir({});
  pf::injetar_falha(pf::OpArquivo::CriarPasta, pf::codigo::kAcessoNegado, 100);
  auto troca = f().preparar_troca();
  auto manual = f().preparar_launcher();
  pf::limpar_falhas();
  ASSERT_FALSE(troca.ok());
  ASSERT_FALSE(manual.ok());
  EXPECT_EQ(erros(), "");
  EXPECT_FALSE(f().motivo_da_ultima_falha().has_value());
}

}  // namespace
}  // namespace lirno::servico
