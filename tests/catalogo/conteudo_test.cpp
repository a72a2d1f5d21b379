// Tests: the catalog content rules.
#include <gtest/gtest.h>

#include <functional>

#include "nucleo/catalogo/conferencia.hpp"
#include "tests/apoio/catalogo_teste.hpp"

namespace lirno::catalogo {
namespace {

using teste::Json;

// Runs a table of catalog changes through reading and content checking. Each case starts from a
// fresh copy of teste::catalogo_de_teste, applies its change, and reads the JSON text with
// ler_catalogo. It then checks the content with conferir_conteudo, using a context built from the
// test configuration and the case's adoptable ids. A case with no expected error must pass.
// Otherwise the single error returned must equal the expected Erro in both type and text. Because
// only the first failing rule is reported, several cases pin down the order in which the rules
// run, not just which rules exist.
Resultado<void> conferir(const Json& j, const std::vector<std::string>& adotaveis = {}) {
  auto lido = ler_catalogo(j.dump());
  // A reading failure comes back as is, so an expected error may come from parsing as well as from
  // the content rules.
  if (!lido.ok()) return std::move(lido).erro();
  const Configuracao cfg = teste::configuracao_de_teste();
  std::vector<std::string> ignorados;
  // The ignored-id list lives only for this call; the tests look at the returned result alone.
  ContextoCatalogo ctx{cfg, adotaveis, 0, {}, 0, 0, teste::kEmitido, ignorados};
  return conferir_conteudo(lido->catalogo, ctx);
}

// Builds n identical image entries, each with a 64-letter lowercase digest and the given size. The
// size cases below use these to place the limits: four images of 1,000,000 pass and five fail the
// per-app ceiling. One image of 1,000,001 or of 0 is malformed, and seven images of size 1 fail
// the item count first.
Json imagens(int n, std::uint64_t tamanho) {
  Json lista = Json::array();
  for (int i = 0; i < n; ++i)
    lista.push_back(Json{{"url", "https://baixar.lirno.test/i.png"},
                         {"sha256", std::string(64, 'd')},
                         {"tamanho", tamanho},
                         {"alt", "x"}});
  return lista;
}

// An entry in the "adotar" mode, with its executable and key empty, no platforms and an installer
// on lirno.test. It passes only when its id is also listed in the case's adotaveis, as the "adotar
// sem ser adotavel" and "adotado valido" pair shows.
Json adotado(const std::string& id) {
  Json a = teste::app_de_teste(id, "Adotado");
  a["modo"] = "adotar";
  a["executavel"] = "";
  a["chave_publica"] = "";
  a["plataformas"] = Json::object();
  a["instalador_url"] = "https://lirno.test/baixar";
  return a;
}

// One row of the table: mudar edits the catalog JSON in place, and adotaveis defaults to empty, so
// most cases run with no adoptable id at all.
struct Caso {
  const char* nome;
  std::function<void(Json&)> mudar;
  std::optional<Erro> erro;  // none: the catalog passes
  std::vector<std::string> adotaveis = {};
};

// Shorthand for the catalogo_invalido errors that most rules return.
Erro inv(std::string t) { return catalogo_invalido(t); }

TEST(Conteudo, Regras) {
  const std::vector<Caso> casos = {
      {"catalogo de teste", [](Json&) {}, std::nullopt},
      {"sem apps", [](Json& c) { c["apps"] = Json::array(); }, std::nullopt},
      {"esquema 2", [](Json& c) { c["esquema"] = 2; }, inv("esquema desconhecido")},
      {"validade ao contrario", [](Json& c) { c["valido_ate"] = c["emitido_em"]; },
       inv("validade ao contrário")},
      {"50 apps",
       [](Json& c) {
         // Clearing the array first drops the catalog's own apps, so the count is exactly 50 here
         // and 51 below, which places the limit at 50.
         c["apps"] = Json::array();
         for (int i = 0; i < 50; ++i)
           c["apps"].push_back(teste::app_de_teste("app-" + std::to_string(i), "App"));
       },
       std::nullopt},
      {"51 apps",
       [](Json& c) {
         c["apps"] = Json::array();
         for (int i = 0; i < 51; ++i)
           c["apps"].push_back(teste::app_de_teste("app-" + std::to_string(i), "App"));
       },
       inv("apps demais")},
      {"id invalido", [](Json& c) { c["apps"][0]["id"] = "9x"; }, inv("id inválido: 9x")},
      {"id launcher antes da repeticao",
       [](Json& c) {
         // Both ids are "launcher", and the expected error is the reserved-id one, so the reserved
         // check on the first app fires before the repeated-id check.
         c["apps"][0]["id"] = "launcher";
         c["apps"][1]["id"] = "launcher";
       },
       inv("«launcher» é reservado à entrada própria do launcher")},
      {"id repetido", [](Json& c) { c["apps"][1]["id"] = "editor"; }, inv("id repetido: editor")},
      {"versao invalida", [](Json& c) { c["apps"][0]["versao"] = "1.2"; },
       inv("versão inválida em editor")},
      {"versao minima acima", [](Json& c) { c["apps"][0]["versao_minima"] = "1.10.0"; },
       inv("versao_minima acima da versão em editor")},
      {"adotar sem ser adotavel", [](Json& c) { c["apps"].push_back(adotado("velho")); },
       inv("velho não é adotável por este launcher")},
      {"adotado valido",
       [](Json& c) { c["apps"].push_back(adotado("velho")); },
       std::nullopt,
       {"velho"}},
      {"adotado com chave em branco",
       [](Json& c) {
         Json a = adotado("velho");
         // A single space still counts as a filled install field for an adopted app; the check is
         // not for emptiness alone.
         a["chave_publica"] = " ";
         c["apps"].push_back(a);
       },
       inv("campo de instalação em app adotado: velho"),
       {"velho"}},
      {"adotado sem instalador",
       [](Json& c) {
         Json a = adotado("velho");
         // Without instalador_url the adopt mode fails with its own message, before any host
         // check.
         a.erase("instalador_url");
         c["apps"].push_back(a);
       },
       inv("modo adotar sem instalador_url"),
       {"velho"}},
      {"adotado com instalador de outro dominio",
       [](Json& c) {
         Json a = adotado("velho");
         // An installer host outside the allowed list is refused with UrlRecusada, not with
         // catalogo_invalido.
         a["instalador_url"] = "https://outro.test/x";
         c["apps"].push_back(a);
       },
       Erro(TipoErro::UrlRecusada, "host fora da lista: https://outro.test/x"),
       {"velho"}},
      {"componente adotado",
       [](Json& c) {
         Json a = adotado("velho");
         // A component in the adopt mode is refused as not adoptable even though "velho" is in
         // adotaveis.
         a["tipo"] = "componente-nativo";
         c["apps"].push_back(a);
       },
       inv("velho não é adotável por este launcher"),
       {"velho"}},
      {"chave do app em branco", [](Json& c) { c["apps"][0]["chave_publica"] = " "; },
       inv("chave do app vazia em editor")},
      {"executavel inseguro", [](Json& c) { c["apps"][0]["executavel"] = "../fora.exe"; },
       inv("executável inseguro em editor")},
      {"instalador no modo instalar",
       [](Json& c) { c["apps"][0]["instalador_url"] = "https://lirno.test/x"; },
       inv("instalador_url só vale no modo adotar")},
      {"nome de 61 bytes", [](Json& c) { c["apps"][0]["nome"] = std::string(61, 'a'); },
       inv("campos vazios em editor")},
      {"nome vazio", [](Json& c) { c["apps"][0]["nome"] = ""; }, inv("campos vazios em editor")},
      {"nome de 33 letras", [](Json& c) { c["apps"][0]["nome"] = std::string(33, 'a'); },
       inv("nome inseguro em editor")},
      {"nome com espaco inicial", [](Json& c) { c["apps"][0]["nome"] = " Editor"; },
       inv("nome inseguro em editor")},
      {"nome com dois espacos", [](Json& c) { c["apps"][0]["nome"] = "Meu  Editor"; },
       inv("nome inseguro em editor")},
      {"nome reservado", [](Json& c) { c["apps"][0]["nome"] = "Google Chrome"; },
       inv("nome inseguro em editor")},
      {"nome terminado em ponto", [](Json& c) { c["apps"][0]["nome"] = "Editor."; },
       inv("nome inseguro em editor")},
      {"nome com acento", [](Json& c) { c["apps"][0]["nome"] = "Edição"; },
       inv("nome inseguro em editor")},
      {"nome de dispositivo", [](Json& c) { c["apps"][0]["nome"] = "CON"; },
       inv("nome inseguro em editor")},
      {"nome aceito", [](Json& c) { c["apps"][0]["nome"] = "Meu Editor-2.0 x"; }, std::nullopt},
      {"requer demais",
       [](Json& c) {
         // None of a1–a4 exists, yet the error is "requer demais", so the count limit is checked
         // before existence.
         c["apps"][0]["requer"] = Json::array({"a1", "a2", "a3", "a4"});
       },
       inv("requer demais em editor")},
      {"descricao com quebra", [](Json& c) { c["apps"][0]["apresentacao"]["descricao"] = "a\nb"; },
       inv("descrição fora do texto puro")},
      {"recursos demais",
       [](Json& c) {
         // Nine resources exceed the presentation's item limit; each one is valid on its own.
         c["apps"][0]["apresentacao"]["recursos"] = Json::array();
         for (int i = 0; i < 9; ++i)
           c["apps"][0]["apresentacao"]["recursos"].push_back(
               Json{{"titulo", "t"}, {"texto", "x"}});
       },
       inv("apresentação com itens demais")},
      {"titulo longo",
       [](Json& c) {
         // A 61-byte title is refused as not plain text, so length counts toward that rule.
         c["apps"][0]["apresentacao"]["recursos"][0]["titulo"] = std::string(61, 'a');
       },
       inv("recurso fora do texto puro")},
      {"novidade longa",
       [](Json& c) { c["apps"][0]["apresentacao"]["novidades"][0] = std::string(161, 'a'); },
       inv("novidade fora do texto puro")},
      {"novidades_versao invalida",
       [](Json& c) { c["apps"][0]["apresentacao"]["novidades_versao"] = "v1"; },
       inv("novidades_versao não é uma versão X.Y.Z")},
      {"lancado no limite inferior",
       [](Json& c) { c["apps"][0]["apresentacao"]["lancado_em"] = 1577836800; }, std::nullopt},
      {"lancado no limite superior",
       [](Json& c) { c["apps"][0]["apresentacao"]["lancado_em"] = 4102444800; }, std::nullopt},
      {"lancado cedo demais",
       [](Json& c) { c["apps"][0]["apresentacao"]["lancado_em"] = 1577836799; },
       inv("data de lançamento fora do intervalo")},
      {"lancado tarde demais",
       [](Json& c) { c["apps"][0]["apresentacao"]["lancado_em"] = 4102444801; },
       inv("data de lançamento fora do intervalo")},
      {"quatro imagens no teto",
       [](Json& c) { c["apps"][0]["apresentacao"]["imagens"] = imagens(4, 1000000); },
       std::nullopt},
      {"cinco imagens no teto",
       [](Json& c) { c["apps"][0]["apresentacao"]["imagens"] = imagens(5, 1000000); },
       inv("imagens acima do teto por app")},
      {"imagens demais", [](Json& c) { c["apps"][0]["apresentacao"]["imagens"] = imagens(7, 1); },
       inv("apresentação com itens demais")},
      {"imagem vazia", [](Json& c) { c["apps"][0]["apresentacao"]["imagens"] = imagens(1, 0); },
       inv("imagem malformada")},
      {"imagem grande",
       [](Json& c) { c["apps"][0]["apresentacao"]["imagens"] = imagens(1, 1000001); },
       inv("imagem malformada")},
      {"digest de imagem maiusculo",
       [](Json& c) {
         // The digest is 64 letters long but has one uppercase letter, which is enough to make the
         // image malformed.
         c["apps"][0]["apresentacao"]["imagens"][0]["sha256"] = std::string(63, 'c') + "C";
       },
       inv("imagem malformada")},
      {"imagem de outro host",
       [](Json& c) {
         // Images are held to their own host list: the bare lirno.test host is refused here, while
         // the baixar.lirno.test host used by imagens passes.
         c["apps"][0]["apresentacao"]["imagens"][0]["url"] = "https://lirno.test/i.png";
       },
       Erro(TipoErro::UrlRecusada, "host fora da lista: https://lirno.test/i.png")},
      {"site invalido",
       [](Json& c) { c["apps"][0]["apresentacao"]["links"]["site"] = "http://lirno.test/"; },
       Erro(TipoErro::UrlRecusada, "só https: http://lirno.test/")},
      {"extensao invalida nao recusa",
       [](Json& c) { c["apps"][0]["apresentacao"]["links"]["extensao"] = "javascript:x"; },
       std::nullopt},
      {"componente sem registro", [](Json& c) { c["apps"][1].erase("registro_nm"); },
       inv("componente sem registro_nm")},
      {"registro com nove origens",
       [](Json& c) {
         // Nine origins fail, while eight made-up names below pass. Origins are counted (at least
         // one, at most eight) but not matched against any list.
         c["apps"][1]["registro_nm"]["origens"] =
             Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
       },
       inv("registro_nm sem origens (ou demais)")},
      {"registro com oito origens desconhecidas",
       [](Json& c) {
         c["apps"][1]["registro_nm"]["origens"] =
             Json::array({"a", "b", "c", "d", "e", "f", "g", "h"});
       },
       std::nullopt},
      {"registro sem origens",
       [](Json& c) { c["apps"][1]["registro_nm"]["origens"] = Json::array(); },
       inv("registro_nm sem origens (ou demais)")},
      {"registro em app",
       [](Json& c) {
         // A registro_nm on apps[0] is refused because only a component may carry one.
         c["apps"][0]["registro_nm"] = Json{{"origens", {"loja"}}};
       },
       inv("registro_nm só vale para componente")},
      {"sem pacote desta plataforma",
       [](Json& c) {
         // Replacing the platforms with a Linux package alone still passes: the lack of a package
         // for this platform is not a content error.
         c["apps"][0]["plataformas"] = Json{{"linux-x86_64", teste::pacote_de_teste()}};
       },
       std::nullopt},
      {"pacote vazio",
       [](Json& c) { c["apps"][0]["plataformas"]["windows-x86_64"]["tamanho"] = 0; },
       inv("tamanho fora do teto")},
      {"requer a si mesmo", [](Json& c) { c["apps"][0]["requer"] = Json::array({"editor"}); },
       inv("requer só tem profundidade 1")},
      {"requer inexistente", [](Json& c) { c["apps"][0]["requer"] = Json::array({"fantasma"}); },
       inv("requer inexistente: fantasma")},
      {"requer app",
       [](Json& c) {
         c["apps"].push_back(teste::app_de_teste("outro", "Outro"));
         // Requiring a plain app is refused; only a component may be required.
         c["apps"][0]["requer"] = Json::array({"outro"});
       },
       inv("requer só aceita componente")},
      {"requer adotado",
       [](Json& c) {
         c["apps"].push_back(adotado("velho"));
         // An adopted app cannot be required even when it is adoptable.
         c["apps"][0]["requer"] = Json::array({"velho"});
       },
       inv("requer não aceita app adotado"),
       {"velho"}},
      {"requer em profundidade",
       [](Json& c) {
         c["apps"].push_back(teste::componente_de_teste("base", "Base"));
         // Giving the component apps[1] a requirement of its own gets the same depth error as an
         // app requiring itself.
         c["apps"][1]["requer"] = Json::array({"base"});
       },
       inv("requer só tem profundidade 1")},
      {"launcher com minima acima", [](Json& c) { c["launcher"]["versao_minima"] = "2.0.0"; },
       inv("versao_minima do launcher acima da versão")},
      {"launcher com versao invalida", [](Json& c) { c["launcher"]["versao"] = "1"; },
       inv("versão do launcher inválida")},
      {"launcher com chave em branco", [](Json& c) { c["launcher"]["chave_publica"] = "\t"; },
       inv("chave do launcher vazia")},
      {"launcher com pacote ruim",
       [](Json& c) { c["launcher"]["plataformas"]["windows-x86_64"]["sha256"] = "x"; },
       inv("sha256 malformado")},
      {"sem entrada do launcher", [](Json& c) { c.erase("launcher"); }, std::nullopt},
  };
  // Each case works on its own fresh catalog, so no change leaks into the next row.
  for (const Caso& caso : casos) {
    Json j = teste::catalogo_de_teste();
    caso.mudar(j);
    auto r = conferir(j, caso.adotaveis);
    if (!caso.erro) {
      // The streamed message is only built when the expectation fails, so r.erro() is not read
      // from a successful result.
      EXPECT_TRUE(r.ok()) << caso.nome << ": " << texto_de_exibicao(r.erro());
    } else {
      // ASSERT ends the whole test on a wrongly accepted catalog, which keeps r.erro() below from
      // being read from a success.
      ASSERT_FALSE(r.ok()) << caso.nome;
      EXPECT_EQ(r.erro(), *caso.erro) << caso.nome << ": " << texto_de_exibicao(r.erro());
    }
  }
}

}  // namespace
}  // namespace lirno::catalogo
