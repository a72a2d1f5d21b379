// Tests: catalog refresh end to end and its report.
#include <gtest/gtest.h>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/estado.hpp"
#include "tests/apoio/servico_teste.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
using namespace operacao;
using teste::Json;
using teste::kDia;
using teste::kEmitido;

Estado estado_salvo(teste::ServicoDeTeste& t) {
  bool recuperado = false;
  auto e = carregar_estado(t.pasta_estado(), recuperado);
  EXPECT_TRUE(e.ok());
  return e.ok() ? *e : Estado{};
}

std::string diagnostico_esperado(std::uint64_t agora, const std::string& resultado,
                                 std::uint64_t numero, const std::string& sha,
                                 std::uint64_t serie) {
  return "Lirno Launcher: registro da última busca da lista de programas\n"
         "quando (segundos Unix): " +
         std::to_string(agora) +
         "\n"
         "versão do launcher: 1.0.0\n"
         "plataforma: windows-x86_64\n"
         "endereço da lista: https://baixar.lirno.test/catalogo.json\n"
         "resultado: " +
         resultado +
         "\n"
         "lista guardada: número " +
         std::to_string(numero) + " (sha256 " + sha +
         ")\n"
         "maior série de certificado já vista: " +
         std::to_string(serie) + "\n";
}

TEST(AtualizacaoCatalogo, CatalogoDaRaizAceito) {
  teste::ServicoDeTeste t;
  const auto a = teste::assinado_pela_raiz(teste::catalogo_de_teste());
  t.servir(a);
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->status, "valido");
  EXPECT_EQ(v->numero, 10u);
  EXPECT_EQ(v->erro_lista, std::nullopt);
  EXPECT_EQ(v->verificada_em, kEmitido + 3600);
  EXPECT_EQ(v->emitido_em, kEmitido);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json"), a.catalogo);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.minisig"), a.assinatura);
  EXPECT_FALSE(fs::exists(t.pasta_estado() / "catalogo-ultimo.json.cert"));
  const Estado e = estado_salvo(t);
  EXPECT_EQ(e.ultimo_numero, 10u);
  EXPECT_EQ(e.catalogo_sha256, calcular_sha256(a.catalogo));
  EXPECT_EQ(e.relogio_ancora, kEmitido);
  EXPECT_EQ(
      t.ler_estado("diagnostico.txt"),
      diagnostico_esperado(kEmitido + 3600, "ok (Valido)", 10, calcular_sha256(a.catalogo), 0));
  // Two requests on one connection.
  EXPECT_EQ(t.servidor().apertos_de_mao(), 1u);
  EXPECT_EQ(t.servidor().pedidos(), 2u);
}

TEST(AtualizacaoCatalogo, DelegadoDepoisDaRaizApagaOCertificado) {
  teste::ServicoDeTeste t;
  Json cat = teste::catalogo_de_teste(10);
  cat["novo_campo"] = 1;
  cat["apps"][0]["x"] = 2;
  const auto delegado = teste::assinado_por_delegacao(cat, teste::certificado_de_teste(3));
  t.servir(delegado);
  ASSERT_TRUE(t.servico().visao(true).ok());
  // Four requests, one TLS handshake.
  EXPECT_EQ(t.servidor().pedidos(), 4u);
  EXPECT_EQ(t.servidor().apertos_de_mao(), 1u);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.cert"), *delegado.certificado);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.cert.minisig"), *delegado.assinatura_certificado);
  EXPECT_EQ(estado_salvo(t).ultima_serie_cert, 3u);
  EXPECT_EQ(
      t.ler_estado("diagnostico.txt"),
      diagnostico_esperado(kEmitido + 3600, "ok (Valido)", 10, calcular_sha256(delegado.catalogo),
                           3) +
          "\nCampos do catálogo ignorados por não serem desta versão do launcher (sem efeito):\n"
          "apps.0.x\nnovo_campo\n");

  const auto raiz = teste::assinado_pela_raiz(teste::catalogo_de_teste(11));
  t.servir(raiz);
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->numero, 11u);
  EXPECT_FALSE(fs::exists(t.pasta_estado() / "catalogo-ultimo.json.cert"));
  EXPECT_FALSE(fs::exists(t.pasta_estado() / "catalogo-ultimo.json.cert.minisig"));
  EXPECT_EQ(estado_salvo(t).ultima_serie_cert, 3u);  // only rises
}

struct Recusa {
  const char* nome;
  std::function<void(teste::ServicoDeTeste&)> servir;  // after catalog 10 was accepted
  std::string codigo;
  std::string resultado;  // start of the report's result line
};

TEST(AtualizacaoCatalogo, RecusasNaoMudamNadaGuardado) {
  const std::vector<Recusa> recusas = {
      {"retrocesso",
       [](auto& t) { t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste(9))); },
       "lista-antiga", "erro «lista-antiga»: CatalogoAntigo"},
      {"mesmo numero outros bytes",
       [](auto& t) {
         Json c = teste::catalogo_de_teste(10);
         c["apps"][0]["nome"] = "Outro Nome";
         t.servir(teste::assinado_pela_raiz(c));
       },
       "lista-invalida",
       "erro «lista-invalida»: CatalogoInvalido(\"mesmo número, outro conteúdo\")"},
      {"catalogo grande demais",
       [](auto& t) {
         teste::Resposta r;
         r.corpo_gerado = 1048577;
         t.servidor().responder("/catalogo.json", r);
       },
       "tamanho", "erro «tamanho»: TamanhoExcedido"},
      {"assinatura que nao verifica",
       [](auto& t) {
         auto a = teste::assinado_pela_raiz(teste::catalogo_de_teste(11));
         a.assinatura = teste::assinar(teste::chave_raiz(), "outros bytes", "catalogo");
         t.servir(a);
       },
       "lista-invalida",
       "erro «lista-invalida»: CatalogoInvalido(\"assinatura: AssinaturaRecusada("},
      {"certificado ausente no servidor",
       [](auto& t) {
         auto a = teste::assinado_por_delegacao(teste::catalogo_de_teste(11));
         a.certificado.reset();
         t.servir(a);
       },
       "lista-invalida", "erro «lista-invalida»: CatalogoInvalido(\"assinatura: "},
      {"404",
       [](auto& t) {
         teste::Resposta r;
         r.status = 404;
         t.servidor().responder("/catalogo.json", r);
       },
       "nao-encontrado", "erro «nao-encontrado»: NaoEncontrado(\"status 404\")"},
      {"assinatura nao e texto",
       [](auto& t) {
         auto a = teste::assinado_pela_raiz(teste::catalogo_de_teste(11));
         a.assinatura = "\xff\xfe";
         t.servir(a);
       },
       "lista-invalida", "erro «lista-invalida»: CatalogoInvalido(\"assinatura não é texto\")"},
      {"servidor parado",
       [](auto& t) {
         teste::Resposta r;
         r.travar_apos_cabecalho = true;
         t.servidor().responder("/catalogo.json", r);
       },
       "sem-internet", "erro «sem-internet»: Rede("},
  };
  for (const Recusa& c : recusas) {
    teste::ServicoDeTeste t(std::chrono::milliseconds(1500));
    const auto aceito = teste::assinado_pela_raiz(teste::catalogo_de_teste(10));
    t.servir(aceito);
    ASSERT_TRUE(t.servico().visao(true).ok()) << c.nome;
    const std::string estado_antes = t.ler_estado("estado.json");
    c.servir(t);
    auto v = t.servico().visao(true);
    ASSERT_TRUE(v.ok()) << c.nome;
    EXPECT_EQ(v->erro_lista, c.codigo) << c.nome;
    EXPECT_EQ(v->status, "valido") << c.nome;  // the saved catalog is still in force
    EXPECT_EQ(v->numero, 10u) << c.nome;
    EXPECT_EQ(v->linhas.size(), 2u) << c.nome;
    EXPECT_EQ(t.ler_estado("estado.json"), estado_antes) << c.nome;
    EXPECT_EQ(t.ler_estado("catalogo-ultimo.json"), aceito.catalogo) << c.nome;
    EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.minisig"), aceito.assinatura) << c.nome;
    const std::string diag = t.ler_estado("diagnostico.txt");
    EXPECT_NE(diag.find("\nresultado: " + c.resultado), std::string::npos) << c.nome << "\n"
                                                                           << diag;
    EXPECT_NE(diag.find("\nlista guardada: número 10 (sha256 " + calcular_sha256(aceito.catalogo) +
                        ")\n"),
              std::string::npos)
        << c.nome;
  }
}

TEST(AtualizacaoCatalogo, CongelamentoMostraVencido) {
  teste::ServicoDeTeste t;
  const auto a = teste::assinado_pela_raiz(teste::catalogo_de_teste());
  t.servir(a);
  ASSERT_TRUE(t.servico().visao(true).ok());
  // The server keeps serving the same catalog after it expired.
  t.relogio(kEmitido + 8 * kDia);
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->status, "vencido");
  for (const Linha& l : v->linhas) {
    EXPECT_FALSE(l.pode_instalar);
    EXPECT_FALSE(l.pode_atualizar);
  }
  EXPECT_NE(t.ler_estado("diagnostico.txt").find("\nresultado: ok (Vencido)\n"), std::string::npos);
}

TEST(AtualizacaoCatalogo, RelogioAnomaloUsaSemGuardar) {
  teste::ServicoDeTeste t;
  t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste(10)));
  ASSERT_TRUE(t.servico().visao(true).ok());
  const std::string antes = t.ler_estado("estado.json");
  t.servir(teste::assinado_pela_raiz(
      teste::catalogo_de_teste(12, kEmitido - 3 * kDia, kEmitido + kDia)));
  t.relogio(kEmitido - 2 * kDia);
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->status, "relogio");
  EXPECT_EQ(v->numero, 10u);
  EXPECT_EQ(t.ler_estado("estado.json"), antes);
}

TEST(AtualizacaoCatalogo, PecasDoRelatorio) {
  teste::ServicoDeTeste t;
  t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste()));
  fs::create_directories(t.pasta_estado());
  teste::gravar(t.pasta_estado() / "launcher-troca-ultima.txt", "\n  \n\t\n");
  std::string erros;
  for (int i = 1; i <= 25; ++i) erros += "linha " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  teste::gravar(t.pasta_estado() / "erros.txt", erros);
  ASSERT_TRUE(t.servico().visao(true).ok());
  std::string esperado_erros = "\nÚltimos erros de operações (Estado\\erros.txt):\n";
  for (int i = 16; i <= 25; ++i)
    esperado_erros += "linha " + std::to_string(i) + (i < 25 ? "\n" : "");
  esperado_erros += "\n";
  const std::string diag = t.ler_estado("diagnostico.txt");
  EXPECT_TRUE(diag.ends_with("maior série de certificado já vista: 0\n" + esperado_erros)) << diag;

  teste::gravar(t.pasta_estado() / "launcher-troca-ultima.txt", "1. baixado\n2. trocado");
  teste::gravar(t.pasta_estado() / "erros.txt", "");
  ASSERT_TRUE(t.servico().visao(true).ok());
  EXPECT_TRUE(t.ler_estado("diagnostico.txt")
                  .ends_with("\nÚltima tentativa de trocar o launcher:\n1. baixado\n2. trocado"
                             "\nÚltimos erros de operações (Estado\\erros.txt):\n\n"));
}

TEST(AtualizacaoCatalogo, EnderecoForaDosHosts) {
  teste::ServicoDeTeste t;
  t.configuracao().url_catalogo = "https://outro.test/catalogo.json";
  t.reiniciar();
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->erro_lista, "endereco-recusado");
  EXPECT_EQ(v->status, "sem-lista");
  EXPECT_EQ(t.servidor().pedidos(), 0u);
}

}  // namespace
}  // namespace lirno::servico
