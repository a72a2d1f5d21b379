// Tests: the strict JSON parser and its messages.
#include "nucleo/json/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lirno::json {
namespace {

// The message is compared whole, including its line and column.
struct CasoSintaxe {
  std::string texto;
  std::string mensagem;
};

// Gives nesting depth n. For example, aninhado(3) is "[[[]]]".
std::string aninhado(int niveis) {
  return std::string(static_cast<std::size_t>(niveis), '[') +
         std::string(static_cast<std::size_t>(niveis), ']');
}

TEST(Json, RecusaTextosQueNaoSaoUmDocumento) {
  const CasoSintaxe casos[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {"[]]", "trailing characters at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":\"x", "EOF while parsing a string at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[,1]", "expected value at line 1 column 2"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1.5e99999]", "number out of range at line 1 column 11"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      // Invalid UTF-8 inside a string: bad continuation, stray byte, encoded
      // surrogate, overlong form, truncated sequence.
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},
      {"{\"a\\u00e9\xF4\x90\x80\x80\":1}", "invalid unicode code point at line 1 column 11"},
      {"\xC3\xA9", "expected value at line 1 column 1"},
      {aninhado(128), "recursion limit exceeded at line 1 column 128"},
      {"{\"a\":" + aninhado(127) + "}", "recursion limit exceeded at line 1 column 132"},
  };
  // No error type is passed here, and every failure is expected to carry `CatalogoInvalido`.
  // OErroLevaOTipoPedido shows that the second argument overrides it.
  for (const auto& c : casos) {
    // On failure, gtest prints the input that caused it.
    SCOPED_TRACE(c.texto);
    const auto r = analisar_json(c.texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, TipoErro::CatalogoInvalido);
    EXPECT_EQ(r.erro().texto, c.mensagem);
  }
}

// This is the accepting side of the limits above: 127 levels, and 126 inside a member. It also
// covers all four whitespace bytes around a value, the i64 minimum and u64 maximum, every short
// escape, and 1e-400, which underflows to zero where 1e400 was refused.
TEST(Json, AceitaDocumentosValidos) {
  const std::string casos[] = {
      aninhado(127),
      "{\"a\":" + aninhado(126) + "}",
      " \t\r\n{} \n",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
      "[0,-0,1.5e-3,-9223372036854775808,18446744073709551615,1E+2,true,false,null]",
      "\"\\u0000\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
      "1e-400",
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c);
    // The streamed message is evaluated only when the check fails, so the second parse runs only
    // to show the error text.
    EXPECT_TRUE(analisar_json(c).ok()) << analisar_json(c).erro().texto;
  }
}

// The error type given as the second argument is the one the failure carries.
TEST(Json, OErroLevaOTipoPedido) {
  const auto r = analisar_json("{", TipoErro::Sistema);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
}

TEST(Json, ObjetosGuardamCadaMembroEmOrdemEOMembroPegaOUltimo) {
  const std::string texto = R"({"b":1,"a":{"x":[1,2]},"b":"dois","\u0062":3})";
  const auto r = analisar_json(texto);
  ASSERT_TRUE(r.ok());
  const ValorJson raiz = r->raiz();
  ASSERT_EQ(raiz.tipo(), TipoJson::Objeto);
  EXPECT_EQ(raiz.tamanho(), 4u);
  std::vector<std::string> chaves;
  // Iterating `filhos` of an object yields its key nodes, as the expected list of names shows.
  for (ValorJson k : raiz.filhos()) chaves.emplace_back(k.texto());
  EXPECT_EQ(chaves, (std::vector<std::string>{"b", "a", "b", "b"}));

  // Of the three "b" members, `membro` returns the last one, whose value is 3.
  const auto b = raiz.membro("b");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->tipo(), TipoJson::Numero);
  EXPECT_EQ(b->no().natural, 3u);
  // An absent key gives an empty optional rather than an error.
  EXPECT_FALSE(raiz.membro("c").has_value());

  const auto a = raiz.membro("a");
  ASSERT_TRUE(a.has_value());
  const auto x = a->membro("x");
  ASSERT_TRUE(x.has_value());
  ASSERT_EQ(x->tamanho(), 2u);
  std::uint64_t soma = 0;
  // Both array elements are non-negative integers and are read into `natural`: 1 + 2 = 3.
  for (ValorJson e : x->filhos()) soma += e.no().natural;
  EXPECT_EQ(soma, 3u);
}

TEST(Json, TextosSaoDecodificados) {
  const auto r = analisar_json(R"(["a\nb","\u00e9\ud83d\ude00","sem escape","x\u0000y"])");
  ASSERT_TRUE(r.ok());
  std::vector<std::string> textos;
  for (ValorJson e : r->raiz().filhos()) textos.emplace_back(e.texto());
  EXPECT_EQ(textos, (std::vector<std::string>{"a\nb", "\xC3\xA9\xF0\x9F\x98\x80", "sem escape",
                                              std::string("x\0y", 3)}));
}

// A non-negative integer that fits u64 is `Natural`, and a negative one that fits i64 is
// `Negativo`. Anything else is `Real`, including 1.0 (it has a dot), u64 max + 1, i64 min - 1, and
// 1e-400, which becomes 0.0.
TEST(Json, NumerosGuardamComoForamEscritos) {
  const auto r = analisar_json("[7,-7,-0,1.0,18446744073709551616,-9223372036854775809,1e-400]");
  ASSERT_TRUE(r.ok());
  std::vector<NoJson> nos;
  for (ValorJson e : r->raiz().filhos()) nos.push_back(e.no());
  ASSERT_EQ(nos.size(), 7u);
  EXPECT_EQ(nos[0].numero, TipoNumero::Natural);
  EXPECT_EQ(nos[0].natural, 7u);
  EXPECT_EQ(nos[1].numero, TipoNumero::Negativo);
  EXPECT_EQ(nos[1].negativo, -7);
  // -0 and integers outside u64/i64 are floating point, as serde_json reads them.
  EXPECT_EQ(nos[2].numero, TipoNumero::Real);
  EXPECT_EQ(texto_de_real(nos[2].real), "-0.0");
  EXPECT_EQ(nos[3].numero, TipoNumero::Real);
  EXPECT_EQ(nos[4].numero, TipoNumero::Real);
  EXPECT_EQ(texto_de_real(nos[4].real), "18446744073709552000.0");
  EXPECT_EQ(nos[5].numero, TipoNumero::Real);
  EXPECT_EQ(nos[6].numero, TipoNumero::Real);
  EXPECT_EQ(nos[6].real, 0.0);
}

// Whole values always get ".0", and no value is ever written with an exponent: 1e21 is spelled out
// in full and 1e-7 becomes 0.0000001.
TEST(Json, RealEscritoComoSerde) {
  const std::pair<double, std::string> casos[] = {
      {1.0, "1.0"},        {100.0, "100.0"}, {1.5, "1.5"},
      {-2.25, "-2.25"},    {0.1, "0.1"},     {1e21, "1000000000000000000000.0"},
      {1e-7, "0.0000001"}, {0.0, "0.0"},
  };
  for (const auto& [v, t] : casos) EXPECT_EQ(texto_de_real(v), t);
}

TEST(Json, PosicaoContaLinhasEBytes) {
  const auto r = analisar_json("{\n  \"a\": 1\n}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->com_posicao("m", 0), "m at line 1 column 0");
  EXPECT_EQ(r->com_posicao("m", 2), "m at line 2 column 0");
  EXPECT_EQ(r->com_posicao("m", 5), "m at line 2 column 3");
  EXPECT_EQ(r->com_posicao("m", 13), "m at line 3 column 1");
}

}  // namespace
}  // namespace lirno::json
