// Tests: typed record reading.
#include "nucleo/json/leitura.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

// A state-like record set, declared the way other files' records are.
namespace teste_leitura {

// Both fields are required, so a partial object fails with "missing field".
struct Anterior {
  std::string versao;
  std::string sha256;
  bool operator==(const Anterior&) const = default;
};

// `abre` reads as true when absent. `motivos` is required even though it is a set, and `anterior`
// may be absent or null.
struct Instalado {
  std::string versao;
  bool abre = true;
  std::set<std::string> motivos;
  std::optional<Anterior> anterior;
  bool operator==(const Instalado&) const = default;
};

// Every field is `padrao`, so an empty object reads as a default `Estado`.
struct Estado {
  std::uint64_t ultimo_numero = 0;
  std::map<std::string, Instalado> instalados;
  std::uint32_t versao_migracao = 0;
  bool operator==(const Estado&) const = default;
};

enum class Cor : std::uint8_t { Azul, Verde, Roxo };

struct Pintura {
  Cor cor = Cor::Azul;
  bool operator==(const Pintura&) const = default;
};

}  // namespace teste_leitura

namespace lirno::json {

template <>
struct DescricaoRegistro<teste_leitura::Anterior> {
  static constexpr std::string_view nome = "Anterior";
  static constexpr auto campos = std::tuple{
      obrigatorio("versao", &teste_leitura::Anterior::versao),
      obrigatorio("sha256", &teste_leitura::Anterior::sha256),
  };
};
template <>
struct DescricaoRegistro<teste_leitura::Instalado> {
  static constexpr std::string_view nome = "Instalado";
  // The order of `campos` also sets the position of each field when the record is given as a list.
  static constexpr auto campos = std::tuple{
      obrigatorio("versao", &teste_leitura::Instalado::versao),
      padrao("abre", &teste_leitura::Instalado::abre),
      obrigatorio("motivos", &teste_leitura::Instalado::motivos),
      opcional("anterior", &teste_leitura::Instalado::anterior),
  };
};
template <>
struct DescricaoRegistro<teste_leitura::Estado> {
  static constexpr std::string_view nome = "Estado";
  static constexpr auto campos = std::tuple{
      padrao("ultimo_numero", &teste_leitura::Estado::ultimo_numero),
      padrao("instalados", &teste_leitura::Estado::instalados),
      padrao("versao_migracao", &teste_leitura::Estado::versao_migracao),
  };
};
template <>
struct ValoresEnum<teste_leitura::Cor> {
  // Names are matched by position: index 0 is `Azul`, 1 `Verde`, 2 `Roxo`.
  static constexpr std::array<std::string_view, 3> nomes = {"azul", "verde", "roxo"};
};
template <>
struct DescricaoRegistro<teste_leitura::Pintura> {
  static constexpr std::string_view nome = "Pintura";
  static constexpr auto campos = std::tuple{padrao("cor", &teste_leitura::Pintura::cor)};
};

namespace {

using teste_leitura::Estado;
using teste_leitura::Instalado;

// Unknown keys are skipped, and failures carry `Sistema` instead of the default error type.
OpcoesLeitura opcoes_de_estado() {
  OpcoesLeitura o;
  o.desconhecidas = ChavesDesconhecidas::Ignorar;
  o.tipo_erro = TipoErro::Sistema;
  return o;
}

// Several rules show here. The unknown key "novo_campo" is skipped. The second "b" in the map
// replaces the first whole, so `anterior` ends empty and `motivos` holds only "direto".
// "anterior": null reads as empty, and a missing `abre` becomes true.
TEST(LeituraTipada, LeUmEstadoComPadroesConjuntosEMapas) {
  const std::string texto = R"({
  "ultimo_numero": 9,
  "novo_campo": {"de": "outra versao"},
  "instalados": {
    "b": {"versao": "1.0.0", "motivos": ["requer:a", "direto", "direto"], "anterior": null},
    "a": {"versao": "0.1.0", "abre": false, "motivos": [],
          "anterior": {"versao": "0.0.9", "sha256": "ff"}},
    "b": {"versao": "2.0.0", "motivos": ["direto"]}
  }
})";
  std::vector<std::string> registrados;
  // `registrados` would collect unknown keys, but with `Ignorar` nothing is added.
  const auto r = ler_json<Estado>(texto, opcoes_de_estado(), &registrados);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  Estado esperado;
  esperado.ultimo_numero = 9;
  esperado.instalados["a"] = Instalado{"0.1.0", false, {}, teste_leitura::Anterior{"0.0.9", "ff"}};
  esperado.instalados["b"] = Instalado{"2.0.0", true, {"direto"}, std::nullopt};
  EXPECT_EQ(*r, esperado);
  EXPECT_TRUE(registrados.empty());  // Ignorar records nothing
}

// Reading into a std::set sorts the values and drops the repeated "z".
TEST(LeituraTipada, ConjuntoOrdenaESemRepetidos) {
  const auto r = ler_json<Estado>(
      R"({"instalados":{"a":{"versao":"1","motivos":["z","requer:b","direto","z"]}}})",
      opcoes_de_estado());
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(r->instalados.at("a").motivos, (std::set<std::string>{"direto", "requer:b", "z"}));
}

// The position is where the problem is seen. 4294967296 (u32 max + 1) is reported at its last
// digit, column 29. A missing field is reported at the record's closing brace, column 33, and a
// duplicate key at its closing quote, column 54. A negative number into u64 is an "invalid value",
// while a fraction is an "invalid type".
TEST(LeituraTipada, FalhasUsamOTipoDeErroPedido) {
  const std::pair<std::string, std::string> casos[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"versao_migracao":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
      {R"({"instalados":{"a":{"versao":"1"}}})", "missing field `motivos` at line 1 column 33"},
      {R"({"instalados":{"a":{"versao":"1","motivos":[],"versao":"2"}}})",
       "duplicate field `versao` at line 1 column 54"},
      {R"({"instalados":{"a":{"versao":"1","motivos":[],"abre":null}}})",
       "invalid type: null, expected a boolean at line 1 column 57"},
      {R"({"instalados":{"a":{"versao":"1","motivos":[],"anterior":{"versao":"1"}}}})",
       "missing field `sha256` at line 1 column 71"},
      {R"({"instalados":[]})", "invalid type: sequence, expected a map at line 1 column 14"},
      {R"({"instalados":{"a":{"versao":"1","motivos":"direto"}}})",
       R"(invalid type: string "direto", expected a sequence at line 1 column 51)"},
      {R"({"ultimo_numero":-3})", "invalid value: integer `-3`, expected u64 at line 1 column 19"},
      {R"({"ultimo_numero":2.5})",
       "invalid type: floating point `2.5`, expected u64 at line 1 column 20"},
      {"[1,{},2,3]", "trailing characters at line 1 column 9"},
      {"true", "invalid type: boolean `true`, expected struct Estado at line 1 column 4"},
  };
  // In "[1,{},2,3]" the three fields take 1, {} and 2, so the fourth element at column 9 is
  // reported as trailing.
  for (const auto& [texto, mensagem] : casos) {
    SCOPED_TRACE(texto);
    // Each failure, parse errors included, must carry the type set in the options.
    const auto r = ler_json<Estado>(texto, opcoes_de_estado());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
    EXPECT_EQ(r.erro().texto, mensagem);
  }
}

// In list form, elements fill the fields in declaration order, and missing trailing `padrao` or
// `opcional` fields take their defaults. In [3,{...}], `versao_migracao` becomes 0 and `anterior`
// is empty.
TEST(LeituraTipada, RegistroEmListaAceitaFaltarOsFinaisComPadrao) {
  const auto r = ler_json<Estado>(R"([3,{"a":["1",false,["x"]]}])", opcoes_de_estado());
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(r->ultimo_numero, 3u);
  EXPECT_EQ(r->versao_migracao, 0u);
  EXPECT_EQ(r->instalados.at("a"), (Instalado{"1", false, {"x"}, std::nullopt}));
  // ["1"] also leaves `motivos` out, and since it is required the read fails at the list's closing
  // bracket, column 24.
  const auto curto = ler_json<Estado>(R"({"instalados":{"a":["1"]}})", opcoes_de_estado());
  ASSERT_FALSE(curto.ok());
  EXPECT_EQ(curto.erro().texto,
            "invalid length 1, expected struct Instalado with 4 elements at line 1 column 24");
}

// An enum reads from its name as a string, or from an object whose only key is the name with a
// null value. Matching is case sensitive, and a bare null fails at column 8, the n.
TEST(LeituraTipada, ValoresDeConjuntoComTresNomes) {
  OpcoesLeitura o;
  const auto verde = ler_json<teste_leitura::Pintura>(R"({"cor":"verde"})", o);
  ASSERT_TRUE(verde.ok());
  EXPECT_EQ(verde->cor, teste_leitura::Cor::Verde);
  const auto roxo = ler_json<teste_leitura::Pintura>(R"({"cor":{"roxo":null}})", o);
  ASSERT_TRUE(roxo.ok());
  EXPECT_EQ(roxo->cor, teste_leitura::Cor::Roxo);
  const auto r = ler_json<teste_leitura::Pintura>(R"({"cor":"Azul"})", o);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto,
            "unknown variant `Azul`, expected one of `azul`, `verde`, `roxo` at line 1 column 13");
  const auto nulo = ler_json<teste_leitura::Pintura>(R"({"cor":null})", o);
  ASSERT_FALSE(nulo.ok());
  EXPECT_EQ(nulo.erro().texto, "expected value at line 1 column 8");
}

// The default options still accept unknown keys here. At most two are recorded, in document order,
// so "a" and "b" are kept and the nested "c" is dropped.
TEST(LeituraTipada, RegistrarRespeitaOLimite) {
  OpcoesLeitura o;
  o.limite_registrados = 2;
  std::vector<std::string> registrados;
  const auto r = ler_json<Estado>(
      R"({"a":1,"b":2,"instalados":{"x":{"versao":"1","motivos":[],"c":3}}})", o, &registrados);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(registrados, (std::vector<std::string>{"a", "b"}));
}

TEST(LeituraTipada, DescricaoDoValorEncontrado) {
  const auto doc = analisar_json(R"(["a\"\\\n\u0001é",5,-5,1e2,true,false,null,[],{}])");
  ASSERT_TRUE(doc.ok());
  std::vector<std::string> d;
  for (ValorJson e : doc->raiz().filhos()) d.push_back(descrever_valor(e));
  EXPECT_EQ(d, (std::vector<std::string>{R"(string "a\"\\\n\u{1}é")", "integer `5`", "integer `-5`",
                                         "floating point `100.0`", "boolean `true`",
                                         "boolean `false`", "null", "sequence", "map"}));
}

}  // namespace
}  // namespace lirno::json
