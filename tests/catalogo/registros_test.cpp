// Tests: the catalog and certificate readers.
#include "nucleo/catalogo/registros.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/json/json.hpp"

namespace lirno::catalogo {
namespace {

// The catalog's numbers, ready to take more top-level members.
const std::string C = R"({"esquema":1,"numero":5,"emitido_em":100,"valido_ate":200,)";
// An app with its required fields, open for more members.
const std::string APP =
    R"({"id":"a","nome":"A","tipo":"app","versao":"1.0.0","versao_minima":"1.0.0")";
// Package fields as a bare key list with no braces, so a test can wrap them in an object and
// append an executavel key or an unknown key after them.
const std::string PACOTE =
    R"("url":"https://h/p.zip","sha256":"s","tamanho":1,"tamanho_descompactado":2,"sha256_executavel":"e","assinatura":"sig")";
// Image fields, likewise without braces; tamanho 3 and the alt text are what the expected
// Apresentacao in LeUmCatalogoCompleto compares against.
const std::string IMAGEM = R"("url":"https://h/i.png","sha256":"s","tamanho":3,"alt":"texto")";

// Closes C with an apps array. With an empty argument the text ends in `"apps":[]}`: C alone is 58
// characters, so the whole text is 68, which sets the columns in the syntax-error cases.
std::string com_apps(const std::string& apps) { return C + "\"apps\":[" + apps + "]}"; }

// Reads text that must succeed. On failure it records a non-fatal expectation carrying the
// reader's message and returns a default CatalogoLido, so the calling test keeps running and its
// later checks fail against empty data.
CatalogoLido ler_ok(const std::string& texto) {
  auto r = ler_catalogo(texto);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.erro().texto);
  if (!r.ok()) return {};
  return *std::move(r);
}

// One expected refusal: a label for the trace, the input, and the full error text with its
// position.
struct CasoFalha {
  std::string nome;
  std::string texto;
  std::string mensagem;
};

// Each case must fail as CatalogoInvalido with exactly the given text. ASSERT_FALSE returns from
// this whole function, so cases after a wrongly accepted one are not run.
void conferir_falhas(const std::vector<CasoFalha>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome + ": " + c.texto);
    const auto r = ler_catalogo(c.texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, TipoErro::CatalogoInvalido);
    EXPECT_EQ(r.erro().texto, c.mensagem);
  }
}

// Sets every optional part at once, so the comparison with a hand-built Catalogo covers each field
// and no key should land in campos_ignorados.
TEST(LerCatalogo, LeUmCatalogoCompleto) {
  const std::string texto = C + R"("launcher":{"versao":"2.0.0","versao_minima":"1.0.0",
      "chave_publica":"RWQ","plataformas":{"windows-x86_64":{)" +
                            PACOTE + R"(}}},
    "apps":[)" + APP + R"(,"modo":"adotar","chave_publica":"K","executavel":"a.exe",
      "instalador_url":"https://h/i","atalho":true,"requer":["c"],
      "plataformas":{"windows-x86_64":{)" +
                            PACOTE + R"(,"executavel":"b/a.exe"}},
      "apresentacao":{"descricao":"D","login":true,"recursos":[{"titulo":"T","texto":"X"}],
        "novidades":["n1","n2"],"novidades_versao":"1.0.0","lancado_em":1600000000,
        "imagens":[{)" + IMAGEM +
                            R"(}],"links":{"site":"https://s","extensao":"https://e"}}},
      {"id":"c","nome":"C","tipo":"componente-nativo","versao":"1.0.0","versao_minima":"0.1.0",
       "registro_nm":{"origens":["o1"]}}]})";

  // The last member stays empty because the launcher's package carries no executavel key; the
  // app's copy below gets one.
  Pacote p{"https://h/p.zip", "s", 1, 2, "e", "sig", std::nullopt};
  Catalogo esperado;
  esperado.esquema = 1;
  esperado.numero = 5;
  esperado.emitido_em = 100;
  esperado.valido_ate = 200;
  esperado.launcher = EntradaLauncher{"2.0.0", "1.0.0", "RWQ", {{"windows-x86_64", p}}};
  App a;
  a.id = "a";
  a.nome = "A";
  a.tipo = TipoApp::App;
  a.modo = ModoApp::Adotar;
  a.versao = "1.0.0";
  a.versao_minima = "1.0.0";
  a.chave_publica = "K";
  a.executavel = "a.exe";
  a.instalador_url = "https://h/i";
  a.atalho = true;
  a.requer = {"c"};
  // The app's package is the launcher's package plus the executavel that only its platform entry
  // carries.
  Pacote pa = p;
  pa.executavel = "b/a.exe";
  a.plataformas = {{"windows-x86_64", pa}};
  // Members follow the text's order: descricao, login, recursos, novidades, novidades_versao,
  // lancado_em, imagens, links. The middle link stays empty because the text gives only site and
  // extensao.
  a.apresentacao = Apresentacao{"D",
                                true,
                                {{"T", "X"}},
                                {"n1", "n2"},
                                "1.0.0",
                                1600000000,
                                {{"https://h/i.png", "s", 3, "texto"}},
                                {"https://s", std::nullopt, "https://e"}};
  // Beyond the required fields this app sets only registro_nm, so every other field on it must
  // come out at the defaults that AusentesTomamOPadrao checks.
  App c;
  c.id = "c";
  c.nome = "C";
  c.tipo = TipoApp::ComponenteNativo;
  c.versao = "1.0.0";
  c.versao_minima = "0.1.0";
  c.registro_nm = RegistroNmCatalogo{{"o1"}};
  esperado.apps = {a, c};

  const auto lido = ler_ok(texto);
  EXPECT_EQ(lido.catalogo, esperado);
  EXPECT_TRUE(lido.campos_ignorados.empty());
}

// APP plus a closing brace is the smallest accepted app. Every optional field must take the
// default asserted here, and with no launcher key the catalog has no launcher.
TEST(LerCatalogo, AusentesTomamOPadrao) {
  const auto lido = ler_ok(com_apps(APP + "}"));
  ASSERT_EQ(lido.catalogo.apps.size(), 1u);
  const App& a = lido.catalogo.apps[0];
  EXPECT_EQ(a.modo, ModoApp::Instalar);
  EXPECT_EQ(a.chave_publica, "");
  EXPECT_EQ(a.executavel, "");
  EXPECT_FALSE(a.instalador_url.has_value());
  EXPECT_FALSE(a.atalho);
  EXPECT_TRUE(a.requer.empty());
  EXPECT_FALSE(a.registro_nm.has_value());
  EXPECT_TRUE(a.plataformas.empty());
  EXPECT_FALSE(a.apresentacao.has_value());
  EXPECT_FALSE(lido.catalogo.launcher.has_value());
}

TEST(LerCatalogo, NuloEAusenteEmCamposOpcionais) {
  const std::string launcher_sem_chave =
      R"("launcher":{"versao":"1","versao_minima":"1","chave_publica":null,"plataformas":{}},)";
  // A null launcher and an absent one are both "no launcher entry".
  EXPECT_FALSE(ler_ok(C + R"("launcher":null,"apps":[]})").catalogo.launcher.has_value());
  EXPECT_FALSE(ler_ok(C + R"("apps":[]})").catalogo.launcher.has_value());
  // chave_publica accepts null in the launcher entry...
  const auto l = ler_ok(C + launcher_sem_chave + R"("apps":[]})");
  // The launcher entry exists but its key is empty. An app is stricter: a null chave_publica there
  // is refused in FalhasDeTipoEPresenca.
  ASSERT_TRUE(l.catalogo.launcher.has_value());
  EXPECT_FALSE(l.catalogo.launcher->chave_publica.has_value());
  // ...and a null apresentacao, registro_nm, lancado_em or instalador_url means none.
  const auto a =
      ler_ok(com_apps(APP + R"(,"apresentacao":null,"registro_nm":null,"instalador_url":null})"));
  EXPECT_FALSE(a.catalogo.apps[0].apresentacao.has_value());
  EXPECT_FALSE(a.catalogo.apps[0].registro_nm.has_value());
  // A null lancado_em yields no value, and absent links compare equal to a default Links.
  const auto d = ler_ok(com_apps(APP + R"(,"apresentacao":{"descricao":"d","lancado_em":null}})"));
  ASSERT_TRUE(d.catalogo.apps[0].apresentacao.has_value());
  EXPECT_FALSE(d.catalogo.apps[0].apresentacao->lancado_em.has_value());
  EXPECT_EQ(d.catalogo.apps[0].apresentacao->links, Links{});
}

TEST(LerCatalogo, ValoresDeConjuntoAceitamTextoEObjetoDeUmaChave) {
  const auto a = ler_ok(com_apps(
      R"({"id":"a","nome":"A","tipo":{"componente-nativo":null},"modo":{"adotar":null},"versao":"1","versao_minima":"1"})"));
  // Enum fields accept either a plain string or an object whose single key is the variant and
  // whose value is null. FalhasDeTipoEPresenca refuses a non-null value, two keys or an empty
  // object.
  EXPECT_EQ(a.catalogo.apps[0].tipo, TipoApp::ComponenteNativo);
  EXPECT_EQ(a.catalogo.apps[0].modo, ModoApp::Adotar);
}

// In the platforms map a repeated key is not an error, and the later package replaces the earlier
// one. A repeated struct field, by contrast, is refused as a duplicate.
TEST(LerCatalogo, ChaveDePlataformaRepetidaFicaComOUltimoPacote) {
  const auto a = ler_ok(com_apps(APP + R"(,"plataformas":{"w":{)" + PACOTE +
                                 R"(,"executavel":"primeiro"},"w":{)" + PACOTE +
                                 R"(,"executavel":"segundo"}}})"));
  ASSERT_EQ(a.catalogo.apps[0].plataformas.size(), 1u);
  EXPECT_EQ(a.catalogo.apps[0].plataformas.at("w").executavel, "segundo");
}

TEST(LerCatalogo, RegistrosEmFormaDeLista) {
  // A catalog, an app and a presentation written as arrays of their field values.
  const auto a = ler_ok(R"([1,5,100,200,null,[["a","A","app","adotar","1.0.0","0.1.0"],)"
                        R"({"id":"b","nome":"B","tipo":"app","versao":"1","versao_minima":"1",)"
                        R"("apresentacao":["so a descricao"]}]])");
  // Lists are positional. The catalog array holds esquema, numero, emitido_em, valido_ate,
  // launcher (null here) and apps. The first app gives six values and leaves chave_publica at its
  // empty default, while an app with only three values is refused below.
  EXPECT_EQ(a.catalogo.numero, 5u);
  ASSERT_EQ(a.catalogo.apps.size(), 2u);
  EXPECT_EQ(a.catalogo.apps[0].modo, ModoApp::Adotar);
  EXPECT_EQ(a.catalogo.apps[0].versao_minima, "0.1.0");
  EXPECT_EQ(a.catalogo.apps[0].chave_publica, "");
  Apresentacao so_descricao;
  so_descricao.descricao = "so a descricao";
  EXPECT_EQ(a.catalogo.apps[1].apresentacao, so_descricao);
  EXPECT_TRUE(a.campos_ignorados.empty());
}

// Each error text ends with the position of the token where reading stopped. In "apps ausente" the
// object's closing brace is its 58th character. In "tipo numero", 66 characters of C and
// `"apps":[` plus 28 characters of the app up to `"tipo":` put the 5 at column 95.
TEST(LerCatalogo, FalhasDeTipoEPresenca) {
  conferir_falhas({
      {"apps ausente", R"({"esquema":1,"numero":5,"emitido_em":100,"valido_ate":200})",
       "missing field `apps` at line 1 column 58"},
      {"esquema 2^32",
       R"({"esquema":4294967296,"numero":5,"emitido_em":100,"valido_ate":200,"apps":[]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {"numero 1.0", R"({"esquema":1,"numero":1.0,"emitido_em":100,"valido_ate":200,"apps":[]})",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 25"},
      {"numero -1", R"({"esquema":1,"numero":-1,"emitido_em":100,"valido_ate":200,"apps":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 24"},
      {"numero 1e2", R"({"esquema":1,"numero":1e2,"emitido_em":100,"valido_ate":200,"apps":[]})",
       "invalid type: floating point `100.0`, expected u64 at line 1 column 25"},
      {"numero texto",
       R"({"esquema":1,"numero":"a\"b","emitido_em":100,"valido_ate":200,"apps":[]})",
       R"(invalid type: string "a\"b", expected u64 at line 1 column 28)"},
      {"modo Adotar", com_apps(APP + R"(,"modo":"Adotar"})"),
       "unknown variant `Adotar`, expected `instalar` or `adotar` at line 1 column 156"},
      {"tipo numero", com_apps(R"({"id":"a","nome":"A","tipo":5})"),
       "expected value at line 1 column 95"},
      {"tipo com valor", com_apps(R"({"id":"a","nome":"A","tipo":{"app":1}})"),
       "invalid type: integer `1`, expected unit at line 1 column 102"},
      {"tipo com duas chaves", com_apps(R"({"id":"a","nome":"A","tipo":{"app":null,"x":null}})"),
       "expected value at line 1 column 105"},
      {"tipo objeto vazio", com_apps(R"({"id":"a","nome":"A","tipo":{}})"),
       "expected value at line 1 column 96"},
      {"chave_publica nula no app", com_apps(APP + R"(,"chave_publica":null})"),
       "invalid type: null, expected a string at line 1 column 161"},
      {"campo repetido",
       R"({"esquema":1,"numero":5,"numero":6,"emitido_em":100,"valido_ate":200,"apps":[]})",
       "duplicate field `numero` at line 1 column 32"},
      {"apps objeto", C + R"("apps":{}})",
       "invalid type: map, expected a sequence at line 1 column 65"},
      {"app numero", C + R"("apps":[5]})",
       "invalid type: integer `5`, expected struct App at line 1 column 67"},
      {"launcher lista vazia", C + R"("launcher":[],"apps":[]})",
       "invalid length 0, expected struct EntradaLauncher with 4 elements at line 1 column 71"},
      {"app lista curta", C + R"("apps":[["a","A","app"]]})",
       "invalid length 3, expected struct App with 14 elements at line 1 column 81"},
      {"elementos a mais", "[1,5,100,200,null,[],9]", "trailing characters at line 1 column 22"},
      {"catalogo lista curta", "[1,5,100,200]",
       "invalid length 4, expected struct Catalogo with 6 elements at line 1 column 13"},
      {"links nulo", com_apps(APP + R"(,"apresentacao":{"descricao":"d","links":null}})"),
       "invalid type: null, expected struct Links at line 1 column 185"},
      {"login nulo", com_apps(APP + R"(,"apresentacao":{"descricao":"d","login":null}})"),
       "invalid type: null, expected a boolean at line 1 column 185"},
      {"plataformas nulo", com_apps(APP + R"(,"plataformas":null})"),
       "invalid type: null, expected a map at line 1 column 159"},
      {"nome booleano", com_apps(R"({"id":"a","nome":true})"),
       "invalid type: boolean `true`, expected a string at line 1 column 87"},
      {"atalho numero", com_apps(APP + R"(,"atalho":5})"),
       "invalid type: integer `5`, expected a boolean at line 1 column 151"},
      {"apresentacao lista vazia", com_apps(APP + R"(,"apresentacao":[]})"),
       "invalid length 0, expected struct Apresentacao with 8 elements at line 1 column 158"},
  });
}

TEST(LerCatalogo, CamposObrigatoriosDosRegistrosMenores) {
  // Returns "ok" or the error text. The checks compare only a prefix, so the position appended to
  // each message does not matter.
  const auto mensagem = [](const std::string& texto) {
    const auto r = ler_catalogo(texto);
    return r.ok() ? std::string("ok") : r.erro().texto;
  };
  EXPECT_EQ(
      mensagem(
          com_apps(
              APP +
              R"(,"apresentacao":{"descricao":"d","imagens":[{"url":"u","sha256":"s","tamanho":1}]}})"))
          .substr(0, 19),
      "missing field `alt`");
  EXPECT_EQ(
      mensagem(
          com_apps(
              APP +
              R"(,"plataformas":{"w":{"url":"u","sha256":"s","tamanho":1,"tamanho_descompactado":2,"sha256_executavel":"e"}}})"))
          .substr(0, 26),
      "missing field `assinatura`");
  // An empty registro_nm object still needs origens.
  EXPECT_EQ(mensagem(com_apps(APP + R"(,"registro_nm":{}})")).substr(0, 23),
            "missing field `origens`");
  // Nome with a capital N is an unknown key: nome is still missing.
  EXPECT_EQ(
      mensagem(com_apps(R"({"id":"a","Nome":"A","tipo":"app","versao":"1","versao_minima":"1"})"))
          .substr(0, 20),
      "missing field `nome`");
  // With both spellings present, the lowercase key supplies nome and the capitalised one is
  // recorded by its path under app index 0.
  const auto nome_extra = ler_ok(com_apps(
      R"({"id":"a","Nome":"X","nome":"A","tipo":"app","versao":"1","versao_minima":"1"})"));
  EXPECT_EQ(nome_extra.campos_ignorados, std::vector<std::string>{"apps.0.Nome"});
  // Empty origins and an extra key: read, with the key recorded.
  const auto nm = ler_ok(com_apps(APP + R"(,"registro_nm":{"origens":[],"extra":1}})"));
  EXPECT_EQ(nm.catalogo.apps[0].registro_nm, RegistroNmCatalogo{});
  EXPECT_EQ(nm.campos_ignorados, std::vector<std::string>{"apps.0.registro_nm.?.extra"});
  // A package without executavel is read.
  const auto p = ler_ok(com_apps(APP + R"(,"plataformas":{"w":{)" + PACOTE + "}}}"));
  EXPECT_FALSE(p.catalogo.apps[0].plataformas.at("w").executavel.has_value());
}

TEST(LerCatalogo, PosicaoEmVariasLinhas) {
  const std::string texto =
      "{\n  \"esquema\": 1,\n  \"numero\": 5,\n  \"emitido_em\": 1,\n"
      "  \"valido_ate\": 2\n}";
  const auto r = ler_catalogo(texto);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto, "missing field `apps` at line 6 column 1");
}

// A leading byte order mark is refused at column 1. For trailing text, com_apps("") is 68
// characters, the space is 69 and the x is 70. In the UTF-8 case, C, `"apps":[],` and `"x":` reach
// column 72 and the quote is 73; the error lands on the second byte of the pair, column 75.
TEST(LerCatalogo, ErrosDeSintaxeVemDoLeitorJson) {
  conferir_falhas({
      {"BOM", "\xEF\xBB\xBF" + com_apps(""), "expected value at line 1 column 1"},
      {"texto depois", com_apps("") + " x", "trailing characters at line 1 column 70"},
      {"UTF-8 invalido", C + "\"apps\":[],\"x\":\"\xC3\x28\"}",
       "invalid unicode code point at line 1 column 75"},
  });
}

// Returns C with an unknown key x whose value is niveis_dentro nested empty arrays, followed by an
// empty apps array, so depth grows without touching any known field.
std::string aninhar_em_chave_desconhecida(int niveis_dentro) {
  // The outer object is one level; the unknown key's value adds `niveis_dentro`.
  return C + "\"x\":" + std::string(static_cast<std::size_t>(niveis_dentro), '[') +
         std::string(static_cast<std::size_t>(niveis_dentro), ']') + ",\"apps\":[]}";
}

TEST(LerCatalogo, LimiteDeProfundidade) {
  const auto passa = ler_ok(aninhar_em_chave_desconhecida(126));
  EXPECT_EQ(passa.campos_ignorados, std::vector<std::string>{"x"});
  // With 126 arrays the text is read and x is simply ignored; with 127 it fails. The column is 58
  // for C, plus 4 for `"x":`, plus 127 brackets, so the error falls on the last opening bracket,
  // the 128th level counting the outer object.
  const auto r = ler_catalogo(aninhar_em_chave_desconhecida(127));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto, "recursion limit exceeded at line 1 column 189");
}

// Forbidden keys are found at any depth, even under unknown keys. Matching happens after JSON
// escapes are resolved and ignores case, and the message shows the key as it reads after
// unescaping.
TEST(CamposProibidos, RecusadosEmQualquerLugar) {
  // The scan visits an object's members in byte order of their keys and checks a key before its
  // value. "a" sorts before "b", and inside "a" the capital in "Elevacao" sorts it before "args"
  // and "zz". The scan also runs before the typed read, so raizes wins over a wrongly typed
  // numero.
  conferir_falhas({
      {"cinco niveis numa chave desconhecida",
       C + R"("x":{"a":{"b":[{"c":{"COMANDO":1}}]}},"apps":[]})",
       "campo não permitido no catálogo: COMANDO"},
      {"primeira letra escapada", C + R"("apps":[],"\u0063omando":"x"})",
       "campo não permitido no catálogo: comando"},
      {"dentro de um registro conhecido", com_apps(APP + R"(,"plataformas":{"w":{"Host_Id":1}}})"),
       "campo não permitido no catálogo: Host_Id"},
      {"o primeiro em ordem de bytes, chave antes do valor",
       C + R"("b":{"script":1},"a":{"zz":{"plano":1},"args":3,"Elevacao":2},"apps":[]})",
       "campo não permitido no catálogo: Elevacao"},
      {"a chave antes do seu valor", C + R"("apps":[],"plano":{"args":1}})",
       "campo não permitido no catálogo: plano"},
      {"a varredura vem antes da leitura tipada", R"({"numero":"x","raizes":[]})",
       "campo não permitido no catálogo: raizes"},
      {"a varredura ve o valor repetido posterior",
       C + R"("apps":[],"x":{},"x":{"caminho_destino":1}})",
       "campo não permitido no catálogo: caminho_destino"},
      {"campo conhecido repetido, so o primeiro com palavra proibida",
       C + R"("launcher":{"versao":"1","versao_minima":"1","plataformas":{},"x":{"argumentos":1}},)"
           R"("launcher":null,"apps":[]})",
       "duplicate field `launcher` at line 1 column 152"},
  });
}

TEST(CamposProibidos, PalavrasPermitidas) {
  // As values, with a trailing space, or only in an earlier repeated key's value.
  const auto lido = ler_ok(C + R"("apps":[],"x":"comando","y":["args"],"comando ":1,)"
                               R"("pos_instalacao_":2,"z":{"pos_instalacao":1},"z":{}})");
  // Only the later value of a repeated key is scanned: caminho_destino above is found, while
  // argumentos in the first launcher is missed and the duplicate launcher is refused instead.
  // Matching covers the whole key, so each of these keys, both z included, is only recorded as
  // ignored.
  EXPECT_EQ(lido.campos_ignorados,
            (std::vector<std::string>{"x", "y", "comando ", "pos_instalacao_", "z", "z"}));
}

TEST(CamposProibidos, ProcuraDiretaNoValorGenerico) {
  const auto doc = json::analisar_json(R"([{"b":[{"Script":1}]},{"a":{"ARGS":1}}])");
  ASSERT_TRUE(doc.ok());
  // Array elements are searched in order, so Script in the first element is returned before ARGS
  // in the second. "comandos" and "Comand" match no word, and "comando" as a value is not a key.
  EXPECT_EQ(procurar_campo_proibido(doc->raiz()), std::optional<std::string>("Script"));
  const auto limpo = json::analisar_json(R"({"comandos":["comando"],"Comand":1})");
  ASSERT_TRUE(limpo.ok());
  EXPECT_EQ(procurar_campo_proibido(limpo->raiz()), std::nullopt);
}

TEST(CamposIgnorados, CaminhosDasChavesPuladas) {
  const std::string texto =
      R"({"x":{"dentro":{"nada":1}},"esquema":1,"numero":5,"emitido_em":100,"valido_ate":200,)"
      R"("launcher":{"versao":"1","versao_minima":"1","x":1,"plataformas":{"windows-x86_64":{)" +
      PACOTE + R"(,"x":1}}},"apps":[)" + APP + R"(,"x":1},)" + APP +
      R"(,"plataformas":{"windows-x86_64":{)" + PACOTE + R"(,"x":1}}},)" + APP +
      R"(,"registro_nm":{"origens":["o"],"x":1}},)" + APP +
      R"(,"apresentacao":{"descricao":"d","x":1,"links":{"x":1},"imagens":[{)" + IMAGEM + R"(},{)" +
      IMAGEM + R"(,"x":1}]}},)" +
      R"(["a","A","app","instalar","1","1","","",null,false,[],{"origens":[],"\u0078":1}]]})";
  const auto lido = ler_ok(texto);
  EXPECT_EQ(lido.campos_ignorados, (std::vector<std::string>{
                                       "x",
                                       "launcher.?.x",
                                       "launcher.?.plataformas.windows-x86_64.x",
                                       "apps.0.x",
                                       "apps.1.plataformas.windows-x86_64.x",
                                       "apps.2.registro_nm.?.x",
                                       "apps.3.apresentacao.?.x",
                                       "apps.3.apresentacao.?.links.x",
                                       "apps.3.apresentacao.?.imagens.1.x",
                                       "apps.4.11.?.x",
                                   }));
  // Ignored keys do not drop records: all five apps are kept.
  EXPECT_EQ(lido.catalogo.apps.size(), 5u);
}

TEST(CamposIgnorados, ChavesRepetidasSaoRegistradasCadaVez) {
  const auto lido = ler_ok(C + R"("x":1,"apps":[],"x":{"y":2}})");
  // Each occurrence of x at the top level is recorded, and the ignored value {"y":2} is not
  // walked, so y never appears.
  EXPECT_EQ(lido.campos_ignorados, (std::vector<std::string>{"x", "x"}));
}

TEST(CamposIgnorados, NoMaximoCinquenta) {
  std::string texto = C + "\"apps\":[]";
  std::vector<std::string> esperado;
  // Sixty unknown keys, k0 to k59, follow apps. Only the first 50 in document order are kept; k50
  // to k59 are dropped from the list without failing the read.
  for (int i = 0; i < 60; ++i) {
    texto += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    if (i < 50) esperado.push_back("k" + std::to_string(i));
  }
  texto += "}";
  const auto lido = ler_ok(texto);
  EXPECT_EQ(lido.campos_ignorados, esperado);
}

// A certificate with all seven fields. It is 113 characters long, which puts the trailing x in a
// later case at column 114.
const std::string CERT =
    R"({"esquema":1,"serie":7,"chave_publica":"RWQ","emitido_em":10,"valido_ate":20,"numero_minimo":3,"numero_maximo":9})";

TEST(LerCertificado, LeOsSeteCampos) {
  const Certificado esperado{1, 7, "RWQ", 10, 20, 3, 9};
  const auto r = ler_certificado(CERT);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(*r, esperado);
  // The certificate also reads from a seven-element list in field order, with whitespace allowed
  // around it.
  const auto lista = ler_certificado(R"( [1,7,"RWQ",10,20,3,9] )");
  ASSERT_TRUE(lista.ok()) << lista.erro().texto;
  EXPECT_EQ(*lista, esperado);
}

TEST(LerCertificado, Falhas) {
  // Drops the closing brace so extra members can be appended.
  const std::string sem_ultimo = CERT.substr(0, CERT.size() - 1);
  // Unlike the catalog, the certificate refuses any unknown key, and comando gets the
  // unknown-field message rather than the forbidden-word one. The column points at the key's
  // closing quote: the comma is 113 and `"x"` ends at 116.
  const std::pair<std::string, std::string> casos[] = {
      {sem_ultimo + R"(,"x":1})",
       "unknown field `x`, expected one of `esquema`, `serie`, `chave_publica`, `emitido_em`, "
       "`valido_ate`, `numero_minimo`, `numero_maximo` at line 1 column 116"},
      {sem_ultimo + R"(,"comando":1})",
       "unknown field `comando`, expected one of `esquema`, `serie`, `chave_publica`, "
       "`emitido_em`, `valido_ate`, `numero_minimo`, `numero_maximo` at line 1 column 122"},
      {R"({"esquema":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {R"({"esquema":1,"esquema":1})", "duplicate field `esquema` at line 1 column 22"},
      {R"({"esquema":1})", "missing field `serie` at line 1 column 13"},
      {CERT + "x", "trailing characters at line 1 column 114"},
      {"[1,7]", "invalid length 2, expected struct Certificado with 7 elements at line 1 column 5"},
      {"\"cert\"",
       R"(invalid type: string "cert", expected struct Certificado at line 1 column 6)"},
  };
  // Each case must fail as CatalogoInvalido with the exact text, just as catalog failures do.
  for (const auto& [texto, mensagem] : casos) {
    SCOPED_TRACE(texto);
    const auto r = ler_certificado(texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, TipoErro::CatalogoInvalido);
    EXPECT_EQ(r.erro().texto, mensagem);
  }
}

}  // namespace
}  // namespace lirno::catalogo
