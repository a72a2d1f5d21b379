// Tests: catalog refresh end to end and its report.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/estado.hpp"
#include "nucleo/servico/atualizacao_catalogo.hpp"
#include "plataforma/arquivos.hpp"
#include "tests/apoio/processo_filho.hpp"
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

// The fetched catalog is shown (its dates and rows) while the saved one stays as it was.
TEST(AtualizacaoCatalogo, RelogioAnomaloUsaSemGuardar) {
  teste::ServicoDeTeste t;
  t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste(10)));
  ASSERT_TRUE(t.servico().visao(true).ok());
  const std::string antes = t.ler_estado("estado.json");
  const std::string salvo = t.ler_estado("catalogo-ultimo.json");
  Json buscado = teste::catalogo_de_teste(12, kEmitido - 3 * kDia, kEmitido + kDia);
  buscado["apps"].push_back(teste::app_de_teste("visor", "Visor"));
  t.servir(teste::assinado_pela_raiz(buscado));
  t.relogio(kEmitido - 2 * kDia);
  auto v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->status, "relogio");
  EXPECT_EQ(v->numero, 10u);
  EXPECT_EQ(v->emitido_em, kEmitido - 3 * kDia);
  EXPECT_EQ(v->valido_ate, kEmitido + kDia);
  std::vector<std::string> ids;
  for (const Linha& l : v->linhas) ids.push_back(l.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"editor", "assinador", "visor"}));
  EXPECT_EQ(t.ler_estado("estado.json"), antes);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json"), salvo);
  // Without a refresh the saved catalog is back in force.
  v = t.servico().visao(false);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->emitido_em, kEmitido);
  EXPECT_EQ(v->linhas.size(), 2u);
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

// ---- a saved catalog that is whole whenever the process stops ----

namespace pf = plataforma;

// The sets accepted in turn: every third one signed by the root key, the others through
// certificates of rising serials, so that certificate files come, change and go.
teste::CatalogoAssinado conjunto_numero(std::uint64_t n) {
  const Json cat = teste::catalogo_de_teste(n, kEmitido + n);
  if (n % 3 == 0) return teste::assinado_pela_raiz(cat);
  return teste::assinado_por_delegacao(
      cat, teste::certificado_de_teste(n, kEmitido - kDia, kEmitido + 60 * kDia, 1, 10000));
}

Resultado<catalogo::Situacao> aceitar(teste::ServicoDeTeste& t, const teste::CatalogoAssinado& a,
                                      std::optional<ContextoOperacao>* contexto = nullptr) {
  auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
  if (!ctx.ok()) return std::move(ctx).erro();
  std::optional<std::pair<std::string_view, std::string_view>> certificado;
  if (a.certificado) certificado.emplace(*a.certificado, *a.assinatura_certificado);
  auto r = aceitar_catalogo(*ctx, a.catalogo, a.assinatura, certificado);
  if (contexto) contexto->emplace(std::move(*ctx));
  return r;
}

// What the next start finds, checked against the state then on disk: empty when the
// saved catalog loads and is exactly the one the state records (never an older one that
// the state refuses, never a newer one that the state does not hold yet and that an
// older catalog could still replace), else what is wrong.
std::string conferir_inicio(teste::ServicoDeTeste& t, std::uint64_t esperado = 0) {
  auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
  if (!ctx.ok()) return "context: " + texto_de_exibicao(ctx.erro());
  auto r = carregar_catalogo_salvo(*ctx);
  if (!r.ok()) return "no saved catalog: " + texto_de_exibicao(r.erro());
  const std::uint64_t n = ctx->catalogo->numero;
  const Estado& e = ctx->estado;
  if (n != e.ultimo_numero)
    return "loaded " + std::to_string(n) + ", state holds " + std::to_string(e.ultimo_numero);
  if (e.catalogo_sha256 != calcular_sha256(conjunto_numero(n).catalogo))
    return "the state's digest is not that of catalog " + std::to_string(n);
  if (ctx->delegado != (n % 3 != 0))
    return "catalog " + std::to_string(n) + " with the wrong signer";
  if (esperado && n != esperado)
    return "loaded " + std::to_string(n) + " instead of " + std::to_string(esperado);
  return {};
}

std::vector<std::string> arquivos_pendentes(const teste::ServicoDeTeste& t) {
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(t.pasta_estado()))
    if (e.path().filename().string().starts_with("catalogo-pendente")) nomes.push_back(e.path());
  return nomes;
}

// The in-force names hold exactly set `n`.
void esperar_conjunto_no_lugar(const teste::ServicoDeTeste& t, std::uint64_t n) {
  const teste::CatalogoAssinado a = conjunto_numero(n);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json"), a.catalogo);
  EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.minisig"), a.assinatura);
  if (a.certificado) {
    EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.cert"), *a.certificado);
    EXPECT_EQ(t.ler_estado("catalogo-ultimo.json.cert.minisig"), *a.assinatura_certificado);
  } else {
    EXPECT_FALSE(fs::exists(t.pasta_estado() / "catalogo-ultimo.json.cert"));
    EXPECT_FALSE(fs::exists(t.pasta_estado() / "catalogo-ultimo.json.cert.minisig"));
  }
  EXPECT_EQ(arquivos_pendentes(t), std::vector<std::string>{});
}

TEST(AceitacaoInterrompida, ProcessoMortoNuncaDeixaConjuntoMisturadoNemAntigo) {
  teste::ServicoDeTeste t;
  std::map<std::uint64_t, teste::CatalogoAssinado> conjuntos;
  auto conjunto = [&](std::uint64_t n) -> const teste::CatalogoAssinado& {
    auto it = conjuntos.find(n);
    if (it == conjuntos.end()) it = conjuntos.emplace(n, conjunto_numero(n)).first;
    return it->second;
  };
  // How long one acceptance takes here (the first one warms up), for the kills that
  // come before the child reported any; each round then measures it anew.
  ASSERT_TRUE(aceitar(t, conjunto(10)).ok());
  std::chrono::nanoseconds passo{0};
  for (std::uint64_t n = 11; n <= 12; ++n) {
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_TRUE(aceitar(t, conjunto(n)).ok());
    passo = std::max<std::chrono::nanoseconds>(passo, std::chrono::steady_clock::now() - inicio);
  }
  // Each kill lands inside the child's first, second or third acceptance, at a random
  // point of it, following the child's own reports rather than a guess of its speed.
  std::mt19937 aleatorio(20240609);
  std::uniform_int_distribution<unsigned> aceitos(0, 2);
  std::uniform_real_distribution<double> fracao(0, 1);

  // A few hundred kills, fewer where the disk makes each acceptance slow, so that the
  // test stays within a few seconds.
  constexpr int kVezes = 300;
  constexpr int kVezesMinimas = 100;
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  constexpr std::uint64_t kPorVez = 3;
  std::uint64_t ultimo = 12;
  int vezes = 0;
  int no_meio = 0;  // kills that left incoming files behind
  int avancos = 0;  // rounds after which the state held a newer catalog
  int ruins = 0;
  for (; vezes < kVezes; ++vezes) {
    if (vezes >= kVezesMinimas && std::chrono::steady_clock::now() > prazo) break;
    for (std::uint64_t n = ultimo + 1; n <= ultimo + kPorVez; ++n) (void)conjunto(n);
    teste::Cano relatos;
    const pid_t filho = teste::em_processo_filho([&] {
      relatos.fechar_leitura();
      relatos.escrever('c');
      // Newer sets, then the last one again and again (the same bytes pass again) until
      // the kill.
      for (std::uint64_t n = ultimo + 1;; n = std::min(n + 1, ultimo + kPorVez)) {
        if (!aceitar(t, conjuntos.at(n)).ok()) return 1;
        relatos.escrever('a');
      }
    });
    relatos.fechar_escrita();
    const unsigned antes = aceitos(aleatorio);
    ASSERT_TRUE(teste::matar_durante_passo(filho, relatos, antes, fracao(aleatorio), passo))
        << "vez " << vezes << ": an acceptance after an interrupted one failed";
    ASSERT_EQ(teste::esperar_filho(filho), -1)
        << "vez " << vezes << ": an acceptance after an interrupted one failed";
    // The killed holder's lock; breaking such a lock is the lock's own business.
    fs::remove(t.pasta_estado() / "trava");
    no_meio += !arquivos_pendentes(t).empty();
    const std::string falha = conferir_inicio(t);
    if (!falha.empty() && ++ruins <= 5) ADD_FAILURE() << "vez " << vezes << ": " << falha;
    bool recuperado = false;
    auto e = carregar_estado(t.pasta_estado(), recuperado);
    ASSERT_TRUE(e.ok());
    // Never older than the last acceptance the child reported.
    ASSERT_GE(e->ultimo_numero, ultimo + antes) << "vez " << vezes;
    avancos += e->ultimo_numero > ultimo;
    ultimo = e->ultimo_numero;
  }
  EXPECT_EQ(ruins, 0) << "of " << vezes << " kills";
  // Some kills landed in the middle of a switch, and acceptances went on after
  // interrupted ones.
  EXPECT_GT(no_meio, 0);
  EXPECT_GT(avancos, 0);
}

struct FalhaNaAceitacao {
  const char* passo;
  pf::OpArquivo op;
  std::uint32_t codigo;
  const char* trecho;
  unsigned vezes;
  bool pela_raiz;  // the set being accepted is signed by the root key, else delegated
  bool aceito;     // the state was saved before the failure
  // The same after an interrupted switch, whose finishing comes first and may meet the
  // failure itself.
  bool aceito_apos_interrupcao;
};

// The next set after `n` signed as asked (see conjunto_numero).
std::uint64_t proximo_conjunto(std::uint64_t n, bool pela_raiz) {
  do ++n;
  while ((n % 3 == 0) != pela_raiz);
  return n;
}

// A delegated set is in force; accepting the next set fails at one step. Before the
// state is saved the acceptance fails and the set in force stays, for this operation and
// the next start; after it, the new set is accepted whatever the renames did. Either way
// the next acceptance tidies the names. Each case runs over a clean switch (set 10 in
// force) and over one that was cut short after its state was saved (set 11 in force,
// its files still under the incoming names), which the acceptance must finish first.
TEST(AceitacaoInterrompida, FalhaDeEscritaEmCadaPasso) {
  using O = pf::OpArquivo;
  const std::vector<FalhaNaAceitacao> casos = {
      {"disco cheio no catalogo", O::Escrever, 112, "catalogo-", 1, false, false, false},
      {"descarga do catalogo", O::Descarregar, 5, "catalogo-", 1, false, false, false},
      {"catalogo", O::Renomear, 112, "catalogo-pendente.json", 1, false, false, false},
      {"assinatura", O::Renomear, 112, "pendente.json.minisig", 1, false, false, false},
      {"certificado", O::Renomear, 112, "pendente.json.cert", 1, false, false, false},
      {"assinatura do certificado", O::Renomear, 112, "pendente.json.cert.minisig", 1, false, false,
       false},
      {"disco cheio no estado", O::Escrever, 112, "estado", 1, false, false, false},
      {"estado", O::Renomear, 112, "estado.json", 1, false, false, false},
      {"certificado no lugar", O::Renomear, 112, "ultimo.json.cert", 1, false, true, false},
      {"assinatura no lugar", O::Renomear, 112, "ultimo.json.minisig", 1, false, true, false},
      {"certificado antigo que fica", O::Remover, 5, "ultimo.json.cert", 2, true, true, true},
  };
  teste::ServicoDeTeste t;
  // One case; an assertion that fails ends only its case.
  auto conferir = [&](const FalhaNaAceitacao& c, bool apos_interrupcao) {
    fs::remove_all(t.pasta_estado());
    ASSERT_TRUE(aceitar(t, conjunto_numero(10)).ok());
    std::uint64_t anterior = 10;
    if (apos_interrupcao) {
      pf::injetar_falha(O::Renomear, 112, 1, "ultimo.json.cert");
      ASSERT_TRUE(aceitar(t, conjunto_numero(11)).ok());
      pf::limpar_falhas();
      ASSERT_NE(arquivos_pendentes(t), std::vector<std::string>{});
      anterior = 11;
    }
    const std::string estado_antes = t.ler_estado("estado.json");

    const std::uint64_t novo = proximo_conjunto(anterior, c.pela_raiz);
    pf::injetar_falha(c.op, c.codigo, c.vezes, c.trecho);
    std::optional<ContextoOperacao> ctx;
    auto r = aceitar(t, conjunto_numero(novo), &ctx);
    const unsigned consumidas = pf::falhas_consumidas();
    pf::limpar_falhas();
    EXPECT_GE(consumidas, 1u);
    ASSERT_TRUE(ctx.has_value());
    const bool aceito = apos_interrupcao ? c.aceito_apos_interrupcao : c.aceito;
    const std::uint64_t em_vigor = aceito ? novo : anterior;
    if (aceito) {
      EXPECT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.erro().tipo, TipoErro::Sistema) << texto_de_exibicao(r.erro());
      EXPECT_EQ(t.ler_estado("estado.json"), estado_antes);
    }
    // What the refresh then does on a failure: this operation goes on with the saved
    // catalog, checked against the context's state.
    auto carregado = carregar_catalogo_salvo(*ctx);
    ASSERT_TRUE(carregado.ok()) << texto_de_exibicao(carregado.erro());
    EXPECT_EQ(ctx->catalogo->numero, em_vigor);
    EXPECT_EQ(conferir_inicio(t, em_vigor), "");

    const std::uint64_t seguinte = novo + 1;
    auto depois = aceitar(t, conjunto_numero(seguinte));
    ASSERT_TRUE(depois.ok()) << texto_de_exibicao(depois.erro());
    EXPECT_EQ(conferir_inicio(t, seguinte), "");
    esperar_conjunto_no_lugar(t, seguinte);
  };
  for (bool apos_interrupcao : {false, true}) {
    for (const FalhaNaAceitacao& c : casos) {
      SCOPED_TRACE(std::string(c.passo) + (apos_interrupcao ? ", apos interrupcao" : ""));
      conferir(c, apos_interrupcao);
    }
  }
}

// The whole refresh: a disk that refuses the state keeps the previous list on show.
TEST(AceitacaoInterrompida, RefrescoQueNaoGravaMantemAListaAnterior) {
  teste::ServicoDeTeste t;
  t.servir(conjunto_numero(10));
  ASSERT_TRUE(t.servico().visao(true).ok());
  t.servir(conjunto_numero(11));
  pf::injetar_falha(pf::OpArquivo::Renomear, 112, 1, "estado.json");
  auto v = t.servico().visao(true);
  pf::limpar_falhas();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->erro_lista, "sistema");
  EXPECT_EQ(v->status, "valido");
  EXPECT_EQ(v->numero, 10u);
  EXPECT_NE(t.ler_estado("diagnostico.txt")
                .find("\nlista guardada: número 10 (sha256 " +
                      calcular_sha256(conjunto_numero(10).catalogo) + ")\n"),
            std::string::npos);
  // The next refresh that can write accepts it.
  v = t.servico().visao(true);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->numero, 11u);
  EXPECT_EQ(v->erro_lista, std::nullopt);
  esperar_conjunto_no_lugar(t, 11);
}

}  // namespace
}  // namespace lirno::servico
