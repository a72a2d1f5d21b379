// Tests: the exact JSON text of every form the pages read.
#include "src/comandos/contrato_json.hpp"

#include <gtest/gtest.h>

namespace lirno::comandos {
namespace {

using linha_de_comando::Acao;
using linha_de_comando::Entrada;
using servico::FimMini;

// The unconfigured service's view carries status "sem-lista" and erro_lista "nao-configurado";
// absent optional fields are written as an explicit null, not left out, so the key set is the same
// as in a filled view.
TEST(ContratoJson, VisaoDoServicoNaoConfigurado) {
  servico::NaoConfigurado stub;
  EXPECT_EQ(serializar_visao(*stub.visao(false)),
            R"({"status":"sem-lista","recuperado":false,"numero":0,"versao_launcher":"",)"
            R"("launcher_novo":null,"launcher_auto":false,"launcher_necessario":false,)"
            R"("apps_automaticos":false,"bandeja":false,"linhas":[],"avisos":[],"demo":false,)"
            R"("build_teste_origem":false,"erro_lista":"nao-configurado","verificada_em":null,)"
            R"("emitido_em":null,"valido_ate":null})");
}

// Fields left at their defaults still appear, in a fixed order; the quotes in nome come out as \",
// while the non-ASCII á and the < in recursos pass through unescaped.
TEST(ContratoJson, VisaoComLinhaEAviso) {
  servico::Visao v;
  v.status = "valido";
  v.numero = 18446744073709551615ull;  // a 64-bit count stays a JSON number
  v.versao_launcher = "1.0.0";
  v.launcher_novo = "1.2.0";
  v.launcher_auto = true;
  v.bandeja = true;
  servico::Linha l;
  l.id = "lntarso";
  l.nome = "Tarso \"Editor\"";
  l.tipo = "app";
  l.disponivel = "2.1.0";
  l.pode_instalar = true;
  l.lancado_em = 1700000000;
  l.recursos = {{"Rápido", "Abre em <1 s"}};
  l.novidades = {"linha 1"};
  l.tem_site = true;
  l.imagens = 3;
  v.linhas = {l};
  v.avisos = {{"lntarso", "sem-internet"}};
  v.verificada_em = 1700000100;
  EXPECT_EQ(
      serializar_visao(v),
      R"({"status":"valido","recuperado":false,"numero":18446744073709551615,)"
      R"("versao_launcher":"1.0.0","launcher_novo":"1.2.0","launcher_auto":true,)"
      R"("launcher_necessario":false,"apps_automaticos":false,"bandeja":true,"linhas":[)"
      R"({"id":"lntarso","nome":"Tarso \"Editor\"","tipo":"app","descricao":null,)"
      R"("instalada":null,"disponivel":"2.1.0","pode_instalar":true,"pode_atualizar":false,)"
      R"("pode_abrir":false,"em_uso":false,"atualizacao_necessaria":false,"desabilitado":false,)"
      R"("adotado":false,"verificado":false,"login":false,"lancado_em":1700000000,)"
      R"("tamanho_download":null,"recursos":[{"titulo":"Rápido","texto":"Abre em <1 s"}],)"
      R"("novidades":["linha 1"],"tem_site":true,"tem_novidades":false,"tem_extensao":false,)"
      R"("indisponivel":false,"imagens":3}],"avisos":[{"id":"lntarso","codigo":"sem-internet"}],)"
      R"("demo":false,"build_teste_origem":false,"erro_lista":null,"verificada_em":1700000100,)"
      R"("emitido_em":null,"valido_ate":null})");
}

// An empty ids list is written as [] and the ids keep the order they were given in.
TEST(ContratoJson, ErroComando) {
  EXPECT_EQ(serializar_erro_comando({"nao-configurado", {}}),
            R"({"codigo":"nao-configurado","ids":[]})");
  EXPECT_EQ(serializar_erro_comando({"confirmacao-necessaria", {"lnbase", "lnassinador"}}),
            R"({"codigo":"confirmacao-necessaria","ids":["lnbase","lnassinador"]})");
  // The sistema error with no ids gives exactly the shared constant kJsonErroSistema.
  EXPECT_EQ(serializar_erro_comando(ErroComando{"sistema", {}}), kJsonErroSistema);
}

TEST(ContratoJson, Entrada) {
  // erro is left out of the object when absent, not written as null, unlike the view's optional
  // fields.
  EXPECT_EQ(serializar_entrada(Entrada{Acao::Atualizar, "lntarso", std::nullopt}),
            R"({"acao":"atualizar","id":"lntarso"})");
  EXPECT_EQ(serializar_entrada(Entrada{Acao::Abrir, "lntarso", "em-uso"}),
            R"({"acao":"abrir","id":"lntarso","erro":"em-uso"})");
}

TEST(ContratoJson, EtapaELinkVisto) {
  EXPECT_EQ(serializar_etapa("copiando", 55), R"({"etapa":"copiando","pct":55})");
  EXPECT_EQ(serializar_etapa("registro", 100), R"({"etapa":"registro","pct":100})");
  // An empty host is written as an empty string, not null; the & and ? in a URL need no JSON
  // escaping and appear as given.
  EXPECT_EQ(serializar_link_visto("", "mailto:x@y"), R"({"host":"","url":"mailto:x@y"})");
  EXPECT_EQ(serializar_link_visto("lirno.com.br", "https://lirno.com.br/a?b=c&d"),
            R"({"host":"lirno.com.br","url":"https://lirno.com.br/a?b=c&d"})");
}

TEST(ContratoJson, ModoJanela) {
  using programa::Modo;
  // so, versao and menu come out the same in all three cases whatever the input; tela tells
  // nullopt (null) apart from an empty string ("").
  EXPECT_EQ(serializar_modo_janela({Modo::Normal, "/p/Lirno Launcher", std::nullopt}),
            R"({"modo":"normal","so":"windows","versao":"1.0.0","pasta":"/p/Lirno Launcher",)"
            R"("menu":"Lirno","tela":null})");
  EXPECT_EQ(serializar_modo_janela({Modo::Instalar, "", std::string()}),
            R"({"modo":"instalar","so":"windows","versao":"1.0.0","pasta":"","menu":"Lirno",)"
            R"("tela":""})");
  EXPECT_EQ(serializar_modo_janela({Modo::Desinstalar, "", "confirmar"}),
            R"({"modo":"desinstalar","so":"windows","versao":"1.0.0","pasta":"","menu":"Lirno",)"
            R"("tela":"confirmar"})");
}

TEST(ContratoJson, EstadoMini) {
  // The stage byte maps 0 to esperando, 1 to atualizando and 2 to abrindo; fim is null when
  // absent, otherwise an object whose resultado names the variant, followed by that variant's own
  // fields (reaberto, codigo, motivo); stage and fim vary independently, e.g. NaoFechou at stage
  // 0.
  const std::pair<EstadoMini, std::string> casos[] = {
      {EstadoMini{}, R"({"nome":"","estagio":null,"fim":null})"},
      {EstadoMini{"Tarso", 0, std::nullopt},
       R"({"nome":"Tarso","estagio":"esperando","fim":null})"},
      {EstadoMini{"Tarso", 1, std::nullopt},
       R"({"nome":"Tarso","estagio":"atualizando","fim":null})"},
      {EstadoMini{"Tarso", 2, FimMini{FimMini::Atualizado{}}},
       R"({"nome":"Tarso","estagio":"abrindo","fim":{"resultado":"atualizado"}})"},
      {EstadoMini{"lntarso", 0, FimMini{FimMini::NaoFechou{}}},
       R"({"nome":"lntarso","estagio":"esperando","fim":{"resultado":"nao-fechou"}})"},
      {EstadoMini{"Tarso", 2, FimMini{FimMini::SemVersaoNova{true}}},
       R"({"nome":"Tarso","estagio":"abrindo","fim":{"resultado":"sem-versao-nova","reaberto":true}})"},
      {EstadoMini{"Tarso", 1, FimMini{FimMini::Falhou{"sem-internet", "Sem internet.", false}}},
       R"({"nome":"Tarso","estagio":"atualizando","fim":{"resultado":"falhou",)"
       R"("codigo":"sem-internet","motivo":"Sem internet.","reaberto":false}})"},
      // A stage byte that is no stage is written as null, like no stage at all.
      {EstadoMini{"Tarso", 3, std::nullopt}, R"({"nome":"Tarso","estagio":null,"fim":null})"},
  };
  for (const auto& [estado, json] : casos) EXPECT_EQ(serializar_estado_mini(estado), json);
}

TEST(ContratoJson, TextosQueNaoSaoUtf8SaoTrocadosNaoLancam) {
  // \xff is not a valid UTF-8 byte and \xc3 is a lead byte cut off by the end of the string; the
  // literal is split after \xff because a hex escape takes every following hex digit, and "\xffb"
  // would be one out-of-range escape.
  const std::string ruim =
      "a\xff"
      "b\xc3";
  // Each invalid byte is replaced, not dropped, and nothing throws; the expected text is split
  // after \xBD for the same hex-escape reason.
  EXPECT_EQ(json_texto(ruim),
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
  // The same replacement happens in every serializer that writes a text field, shown here for an
  // id, a mini name and a view field.
  EXPECT_EQ(serializar_entrada(Entrada{Acao::Abrir, ruim, std::nullopt}),
            "{\"acao\":\"abrir\",\"id\":\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"}");
  EXPECT_EQ(serializar_estado_mini(EstadoMini{ruim, 0, std::nullopt}),
            "{\"nome\":\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\",\"estagio\":\"esperando\",\"fim\":null}");
  servico::Visao v;
  v.versao_launcher = ruim;
  // Only the one field is checked, so the rest of the default view does not matter here.
  EXPECT_NE(serializar_visao(v).find("\"versao_launcher\":\"a\xEF\xBF\xBD"), std::string::npos);
  // Control characters and quotes are escaped, never written raw.
  EXPECT_EQ(json_texto("l1\nl2\t\"\\"), R"("l1\nl2\t\"\\")");
  // nullopt becomes the bare word null, without quotes.
  EXPECT_EQ(json_texto_ou_nulo(std::nullopt), "null");
  EXPECT_EQ(json_booleano(true), "true");
}

}  // namespace
}  // namespace lirno::comandos
