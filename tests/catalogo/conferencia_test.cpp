// Tests: catalog verification over real signed catalogs.
#include "nucleo/catalogo/conferencia.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "nucleo/base/utilidades.hpp"
#include "tests/apoio/catalogo_teste.hpp"

namespace lirno::catalogo {
namespace {

using teste::CatalogoAssinado;
using teste::Json;
using teste::kDia;
using teste::kEmitido;

// What the check sees of the state and the clock; each row changes what it needs.
struct Cenario {
  // Each field feeds one member of ContextoCatalogo; the defaults are a fresh state (no previous
  // number, digest, anchor or series) checked one hour after kEmitido.
  Configuracao configuracao = teste::configuracao_de_teste();
  std::vector<std::string> adotaveis;
  std::uint64_t ultimo_numero = 0;
  std::string catalogo_sha256;
  std::uint64_t relogio_ancora = 0;
  std::uint64_t ultima_serie_cert = 0;
  // The check runs against this time, not the system clock.
  std::uint64_t agora = kEmitido + 3600;
  // When set, the certificate's own validity window is not checked against agora; the catalog's
  // emission time must then fall inside that window.
  bool sem_relogio_do_certificado = false;
  // The check rewrites this list, so the seeded "anterior" shows whether it was reached.
  std::vector<std::string> campos_ignorados{"anterior"};

  // The certificate pair is passed only for a delegated catalog, and then both the certificate and
  // its signature must be present.
  Resultado<CatalogoConferido> conferir(const CatalogoAssinado& a) {
    ContextoCatalogo ctx{configuracao,   adotaveis,         ultimo_numero, catalogo_sha256,
                         relogio_ancora, ultima_serie_cert, agora,         campos_ignorados};
    std::optional<std::pair<std::string_view, std::string_view>> cert;
    if (a.certificado)
      cert =
          std::pair<std::string_view, std::string_view>(*a.certificado, *a.assinatura_certificado);
    return conferir_catalogo(ctx, a.catalogo, a.assinatura, cert, sem_relogio_do_certificado);
  }
};

Erro recusa(std::string t) { return catalogo_invalido(t); }
// A certificate rule's refusal, as its display text.
Erro do_certificado(const std::string& regra) {
  return catalogo_invalido("AssinaturaRecusada(\"certificado: " + regra + "\")");
}

// After a root-signed success the ignored-field list is emptied, dropping "anterior"; a delegated
// catalog with an unknown top-level key reports that key and the certificate series.
TEST(Conferencia, CaminhosDeConfiancaAceitos) {
  Cenario c;
  auto raiz = c.conferir(teste::assinado_pela_raiz(teste::catalogo_de_teste()));
  ASSERT_TRUE(raiz.ok()) << texto_de_exibicao(raiz.erro());
  EXPECT_EQ(raiz->situacao, Situacao::Valido);
  EXPECT_FALSE(raiz->serie_certificado.has_value());
  EXPECT_EQ(raiz->catalogo.numero, 10u);
  EXPECT_TRUE(c.campos_ignorados.empty());

  Json cat = teste::catalogo_de_teste();
  cat["futuro"] = 1;
  auto delegado = c.conferir(teste::assinado_por_delegacao(cat, teste::certificado_de_teste(7)));
  ASSERT_TRUE(delegado.ok()) << texto_de_exibicao(delegado.erro());
  EXPECT_EQ(delegado->serie_certificado, 7u);
  EXPECT_EQ(c.campos_ignorados, std::vector<std::string>{"futuro"});
}

// Each row builds a signed catalog, adjusts a fresh Cenario, and holds a predicate that the
// refusal must satisfy.
struct Ataque {
  const char* nome;
  std::function<CatalogoAssinado()> fazer;
  std::function<void(Cenario&)> preparar;
  std::function<bool(const Erro&)> esperado;
};

// igual demands the exact error, while comeca accepts any text with the given prefix, for messages
// whose tail comes from the crypto or JSON layer.
std::function<bool(const Erro&)> igual(Erro e) {
  return [e](const Erro& x) { return x == e; };
}
std::function<bool(const Erro&)> comeca(TipoErro t, std::string prefixo) {
  return [t, prefixo](const Erro& x) { return x.tipo == t && x.texto.starts_with(prefixo); };
}

TEST(Conferencia, TabelaDeAtaques) {
  const auto nada = [](Cenario&) {};
  const Json cat = teste::catalogo_de_teste();
  const std::vector<Ataque> ataques = {
      {"sem assinatura",
       [&] {
         auto a = teste::assinado_pela_raiz(cat);
         a.assinatura = "";
         return a;
       },
       nada, comeca(TipoErro::CatalogoInvalido, "assinatura: AssinaturaRecusada(")},
      {"chave desconhecida",
       [&] { return teste::assinado_pela_raiz(cat, "catalogo", teste::chave_estranha()); }, nada,
       comeca(TipoErro::CatalogoInvalido, "assinatura: AssinaturaRecusada(")},
      {"sem raizes configuradas", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) { c.configuracao.chaves_raiz.clear(); },
       comeca(TipoErro::CatalogoInvalido,
              "assinatura: AssinaturaRecusada(\"nenhuma raiz configurada")},
      {"assinatura legada",
       [&] {
         CatalogoAssinado a = teste::assinado_pela_raiz(cat);
         // The last argument asks the helper for the legacy signature form, which must also be
         // refused.
         a.assinatura = teste::assinar(teste::chave_raiz(), a.catalogo, "catalogo", true);
         return a;
       },
       nada, comeca(TipoErro::CatalogoInvalido, "assinatura: AssinaturaRecusada(")},
      {"comentario de certificado no catalogo",
       [&] { return teste::assinado_pela_raiz(cat, "cert-catalogo"); }, nada,
       igual(recusa("assinatura de outra coisa"))},
      {"comentario de catalogo no certificado",
       [&] {
         return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(), "catalogo",
                                              "catalogo");
       },
       nada, igual(do_certificado("assinatura de outra coisa"))},
      {"certificado por chave estranha",
       [&] {
         auto a = teste::assinado_por_delegacao(cat);
         a.assinatura_certificado =
             teste::assinar(teste::chave_estranha(), *a.certificado, "cert-catalogo");
         return a;
       },
       nada, comeca(TipoErro::CatalogoInvalido, "AssinaturaRecusada(")},
      {"catalogo nao verificado pela chave do certificado",
       [&] {
         auto a = teste::assinado_por_delegacao(cat);
         a.assinatura = teste::assinar(teste::chave_estranha(), a.catalogo, "catalogo");
         return a;
       },
       nada, comeca(TipoErro::CatalogoInvalido, "AssinaturaRecusada(\"")},
      {"comentario errado sob certificado",
       [&] {
         return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(), "cert-catalogo");
       },
       nada, igual(do_certificado("catálogo assinado com comentário errado"))},
      {"certificado ilegivel",
       [&] {
         Json cert = teste::certificado_de_teste();
         cert["extra"] = 1;
         return teste::assinado_por_delegacao(cat, cert);
       },
       nada, comeca(TipoErro::CatalogoInvalido, "AssinaturaRecusada(\"certificado ilegível: ")},
      {"certificado vencido",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - 30 * kDia, kEmitido));
       },
       nada, igual(do_certificado("fora da vigência"))},
      {"certificado ainda nao vigente",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido, kEmitido + 30 * kDia));
       },
       [](Cenario& c) { c.agora = kEmitido - kDia - 1; },
       igual(do_certificado("fora da vigência"))},
      {"serie abaixo do minimo",
       [&] { return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(3)); },
       [](Cenario& c) { c.configuracao.serie_minima = 4; },
       igual(do_certificado("série revogada"))},
      {"serie abaixo da ultima aceita",
       [&] { return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(3)); },
       [](Cenario& c) { c.ultima_serie_cert = 4; }, igual(do_certificado("série revogada"))},
      {"serie zero",
       [&] { return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(0)); }, nada,
       igual(do_certificado("série revogada"))},
      {"faixa exclui o numero",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + kDia, 11, 20));
       },
       nada, igual(do_certificado("número do catálogo fora da faixa do certificado"))},
      {"catalogo emitido fora da vigencia do certificado",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido + 1, kEmitido + kDia));
       },
       [](Cenario& c) { c.sem_relogio_do_certificado = true; },
       igual(do_certificado("catálogo emitido fora da vigência do certificado"))},
      {"vigencia do certificado longa demais",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido - kDia + 8640001));
       },
       nada, igual(do_certificado("validade fora do limite"))},
      {"vigencia nula do certificado",
       [&] {
         return teste::assinado_por_delegacao(cat,
                                              teste::certificado_de_teste(1, kEmitido, kEmitido));
       },
       [](Cenario& c) { c.sem_relogio_do_certificado = true; },
       igual(do_certificado("validade fora do limite"))},
      {"faixa comecando em zero",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + kDia, 0, 20));
       },
       nada, igual(do_certificado("faixa de números fora do limite"))},
      {"emitido um segundo alem do dia",
       [&] {
         return teste::assinado_pela_raiz(
             teste::catalogo_de_teste(10, kEmitido + kDia + 1, kEmitido + 3 * kDia));
       },
       [](Cenario& c) {
         // The anchor here is older than agora and does not widen the one-day tolerance on
         // emission time.
         c.agora = kEmitido;
         c.relogio_ancora = kEmitido - kDia;
       },
       igual(recusa("emitido no futuro (lote pré-assinado?)"))},
      {"faixa larga demais",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + kDia, 1, 10002));
       },
       nada, igual(do_certificado("faixa de números fora do limite"))},
      {"retrocesso", [&] { return teste::assinado_pela_raiz(teste::catalogo_de_teste(5)); },
       [](Cenario& c) { c.ultimo_numero = 6; }, igual(Erro(TipoErro::CatalogoAntigo))},
      {"abaixo do numero minimo",
       [&] { return teste::assinado_pela_raiz(teste::catalogo_de_teste(5)); },
       [](Cenario& c) { c.configuracao.numero_minimo = 6; }, igual(Erro(TipoErro::CatalogoAntigo))},
      {"mesmo numero outros bytes", [&] { return teste::assinado_pela_raiz(cat); },
       [&](Cenario& c) {
         c.ultimo_numero = 10;
         // The stored digest covers dump(2) plus a blank, so it differs from the signed bytes
         // while the number stays 10.
         c.catalogo_sha256 = calcular_sha256(cat.dump(2) + " ");
       },
       igual(recusa("mesmo número, outro conteúdo"))},
      {"emitido abaixo do piso",
       [&] {
         return teste::assinado_pela_raiz(
             teste::catalogo_de_teste(10, 1793777147, 1793777147 + kDia));
       },
       [](Cenario& c) { c.agora = 1793777148; }, igual(Erro(TipoErro::CatalogoAntigo))},
      {"validade acima do maximo",
       [&] {
         return teste::assinado_pela_raiz(
             teste::catalogo_de_teste(10, kEmitido, kEmitido + 2592001));
       },
       nada, igual(recusa("validade acima do máximo"))},
      {"emitido no futuro",
       [&] {
         return teste::assinado_pela_raiz(
             teste::catalogo_de_teste(10, kEmitido + 2 * kDia, kEmitido + 3 * kDia));
       },
       [](Cenario& c) { c.agora = kEmitido + kDia - 1; },
       igual(recusa("emitido no futuro (lote pré-assinado?)"))},
      {"delegado emitido no futuro",
       [&] {
         return teste::assinado_por_delegacao(
             teste::catalogo_de_teste(10, kEmitido + 2 * kDia, kEmitido + 3 * kDia),
             teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + 30 * kDia));
       },
       [](Cenario& c) {
         c.agora = kEmitido;
         // A delegated catalog's emission is judged against agora: an anchor equal to the emission
         // time does not make two days ahead acceptable.
         c.relogio_ancora = kEmitido + 2 * kDia;
       },
       igual(recusa("catálogo delegado emitido no futuro"))},
      {"campo proibido num catalogo bem assinado",
       [&] {
         Json x = cat;
         // Forbidden field names are found even nested inside app data of a correctly signed
         // catalog.
         x["apps"][0]["extra"] = Json{{"a", Json{{"COMANDO", "rm"}}}};
         return teste::assinado_pela_raiz(x);
       },
       nada, igual(recusa("campo não permitido no catálogo: COMANDO"))},
      // Precedences.
      {"leitura antes do certificado ruim",
       [&] {
         auto a = teste::assinado_por_delegacao(cat, teste::certificado_de_teste(0));
         a.catalogo = "{\"esquema\": 1";
         // The catalog is both malformed and under a series-0 certificate, and the parse error
         // must be reported first.
         a.assinatura = teste::assinar(teste::chave_delegada(), a.catalogo, "catalogo");
         return a;
       },
       nada, comeca(TipoErro::CatalogoInvalido, "EOF while parsing an object")},
      {"comentario errado antes da leitura",
       [&] {
         CatalogoAssinado a;
         a.catalogo = "nao e json";
         // A wrong comment is refused before the text is parsed, so invalid JSON is never read.
         a.assinatura = teste::assinar(teste::chave_raiz(), a.catalogo, "cert-catalogo");
         return a;
       },
       nada, igual(recusa("assinatura de outra coisa"))},
      {"conteudo antes do retrocesso",
       [&] {
         Json x = teste::catalogo_de_teste(5);
         // Content validation runs before the rollback check, so a bad id hides the older number.
         x["apps"][0]["id"] = "Maiuscula";
         return teste::assinado_pela_raiz(x);
       },
       [](Cenario& c) { c.ultimo_numero = 6; }, igual(recusa("id inválido: Maiuscula"))},
  };
  for (const Ataque& a : ataques) {
    // A fresh Cenario per row keeps one row's setup from reaching the next, and ASSERT stops at
    // the first attack that is accepted.
    Cenario c;
    a.preparar(c);
    auto r = c.conferir(a.fazer());
    ASSERT_FALSE(r.ok()) << a.nome;
    EXPECT_TRUE(a.esperado(r.erro())) << a.nome << ": " << texto_de_exibicao(r.erro());
  }
}

// Each row sits exactly on a boundary that an attack row crosses by one step, and must still be
// accepted with the stated situation.
TEST(Conferencia, Limites) {
  const Json cat = teste::catalogo_de_teste();
  struct Caso {
    const char* nome;
    std::function<CatalogoAssinado()> fazer;
    std::function<void(Cenario&)> preparar;
    Situacao situacao;
  };
  const auto nada = [](Cenario&) {};
  const std::vector<Caso> casos = {
      {"vigencia exata de 100 dias",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido - kDia + 8640000));
       },
       nada, Situacao::Valido},
      {"faixa de 10000",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + kDia, 1, 10001));
       },
       nada, Situacao::Valido},
      {"serie igual ao maior piso",
       [&] { return teste::assinado_por_delegacao(cat, teste::certificado_de_teste(4)); },
       [](Cenario& c) {
         // The required series is the larger of the two floors, here 4, and equality passes.
         c.configuracao.serie_minima = 2;
         c.ultima_serie_cert = 4;
       },
       Situacao::Valido},
      {"certificado vencido sem relogio",
       [&] {
         // Without the certificate clock an expired certificate is accepted, since the catalog's
         // emission still falls inside its window.
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido - 30 * kDia, kEmitido));
       },
       [](Cenario& c) { c.sem_relogio_do_certificado = true; }, Situacao::Valido},
      {"certificado emitido exatamente um dia a frente",
       [&] {
         return teste::assinado_por_delegacao(
             cat, teste::certificado_de_teste(1, kEmitido, kEmitido + 30 * kDia));
       },
       [](Cenario& c) { c.agora = kEmitido - kDia; }, Situacao::Valido},
      {"mesmo numero mesmos bytes", [&] { return teste::assinado_pela_raiz(cat); },
       [&](Cenario& c) {
         c.ultimo_numero = 10;
         // The signed bytes are cat.dump(2), so this digest matches and the repeated number is
         // accepted.
         c.catalogo_sha256 = calcular_sha256(cat.dump(2));
       },
       Situacao::Valido},
      {"mesmo numero sem digest guardado", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) { c.ultimo_numero = 10; }, Situacao::Valido},
      {"emitido exatamente um dia a frente",
       [&] {
         return teste::assinado_pela_raiz(
             teste::catalogo_de_teste(10, kEmitido + kDia, kEmitido + 3 * kDia));
       },
       [](Cenario& c) { c.agora = kEmitido; }, Situacao::Valido},
      {"delegado emitido exatamente um dia a frente",
       [&] {
         return teste::assinado_por_delegacao(
             teste::catalogo_de_teste(10, kEmitido + kDia, kEmitido + 3 * kDia),
             teste::certificado_de_teste(1, kEmitido - kDia, kEmitido + 30 * kDia));
       },
       [](Cenario& c) {
         c.agora = kEmitido;
         c.relogio_ancora = kEmitido + kDia;
       },
       Situacao::Valido},
      {"vencido", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) { c.agora = kEmitido + 7 * kDia + 1; }, Situacao::Vencido},
      {"valido ate agora", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) { c.agora = kEmitido + 7 * kDia; }, Situacao::Valido},
      {"relogio dois dias atras da ancora", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) {
         // A clock two days behind the anchor is already anomalous, even though the catalog has
         // not expired yet.
         c.relogio_ancora = kEmitido + 7 * kDia + 2 * kDia;
         c.agora = kEmitido + 7 * kDia;
       },
       Situacao::RelogioAnomalo},
      {"relogio anomalo e vencido", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) {
         // The clock is more than two days behind the anchor and past expiry, and the anomaly is
         // the situation reported.
         c.relogio_ancora = kEmitido + 20 * kDia;
         c.agora = kEmitido + 18 * kDia - 1;
       },
       Situacao::RelogioAnomalo},
      {"relogio no maximo nao transborda", [&] { return teste::assinado_pela_raiz(cat); },
       [](Cenario& c) { c.agora = UINT64_MAX; }, Situacao::Vencido},
  };
  for (const Caso& caso : casos) {
    Cenario c;
    caso.preparar(c);
    auto r = c.conferir(caso.fazer());
    ASSERT_TRUE(r.ok()) << caso.nome << ": " << texto_de_exibicao(r.erro());
    EXPECT_EQ(r->situacao, caso.situacao) << caso.nome;
  }
}

// The list is filled once the signer is settled, so a later refusal such as rollback (11 stored,
// 10 offered) still leaves "novo" in it.
TEST(Conferencia, RecusaTardiaDeixaOsCamposIgnorados) {
  Cenario c;
  c.ultimo_numero = 11;
  Json cat = teste::catalogo_de_teste();
  cat["novo"] = true;
  auto r = c.conferir(teste::assinado_pela_raiz(cat));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::CatalogoAntigo));
  EXPECT_EQ(c.campos_ignorados, std::vector<std::string>{"novo"});
  // A refusal before the signer is settled leaves the list as it was.
  Cenario d;
  // Signing with the comment "x" fails before that point, so "anterior" is left in place.
  auto s = d.conferir(teste::assinado_pela_raiz(cat, "x"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(d.campos_ignorados, std::vector<std::string>{"anterior"});
}

}  // namespace
}  // namespace lirno::catalogo
