// Writing described records: the reader's description gives the document, in order.
#include "nucleo/json/escrita.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace teste_escrita {

enum class Cor : std::uint8_t { Azul, Verde };

struct Peca {
  std::string nome;
  Cor cor = Cor::Azul;
  bool operator==(const Peca&) const = default;
};

struct Caixa {
  std::uint64_t numero = 0;
  std::uint32_t pequeno = 0;
  bool aberta = false;
  std::vector<std::string> etiquetas;
  std::set<std::string> marcas;
  std::map<std::string, Peca> pecas;
  std::optional<Peca> tampa;
  std::optional<Peca> fundo;
  bool operator==(const Caixa&) const = default;
};

}  // namespace teste_escrita

namespace lirno::json {

template <>
struct ValoresEnum<teste_escrita::Cor> {
  static constexpr std::array<std::string_view, 2> nomes{"azul", "verde"};
};
template <>
struct DescricaoRegistro<teste_escrita::Peca> {
  using R = teste_escrita::Peca;
  static constexpr std::string_view nome = "Peca";
  static constexpr auto campos = std::tuple{obrigatorio("nome", &R::nome), padrao("cor", &R::cor)};
};
template <>
struct DescricaoRegistro<teste_escrita::Caixa> {
  using R = teste_escrita::Caixa;
  static constexpr std::string_view nome = "Caixa";
  // Declared out of alphabetical order: the document follows the declaration.
  static constexpr auto campos = std::tuple{
      padrao("numero", &R::numero),      padrao("pequeno", &R::pequeno),
      padrao("aberta", &R::aberta),      padrao("etiquetas", &R::etiquetas),
      obrigatorio("marcas", &R::marcas), padrao("pecas", &R::pecas),
      opcional("tampa", &R::tampa),      opcional("fundo", &R::fundo),
  };
};

namespace {

using teste_escrita::Caixa;
using teste_escrita::Cor;
using teste_escrita::Peca;

std::string compacto(const JsonOrdenado& j) {
  return j.dump(-1, ' ', false, JsonOrdenado::error_handler_t::replace);
}

// The expected text shows that keys follow the order of `campos`, not alphabetical order. It also
// shows that both integers at their type's maximum are written exactly, and that the set comes out
// sorted while the list does not.
TEST(Escrita, CamposNaOrdemDaDescricao) {
  Caixa c;
  c.numero = 18446744073709551615u;
  c.pequeno = 4294967295u;
  c.aberta = true;
  c.etiquetas = {"z", "a", "z"};  // a list keeps its order and repeats
  c.marcas = {"z", "a"};          // a set is written in ascending order
  // The name holds a quote and a newline, which the expected text escapes as \" and \n.
  c.pecas["b"] = Peca{"\"x\"\n", Cor::Verde};
  // std::map orders its keys by byte, so "B" (0x42) is written before "b" (0x62) even though "b"
  // was inserted first.
  c.pecas["B"] = Peca{"y", Cor::Azul};
  // `tampa` is set and is written as an object; `fundo` stays empty and is written as null rather
  // than left out.
  c.tampa = Peca{"t", Cor::Azul};
  EXPECT_EQ(compacto(para_json(c)),
            R"({"numero":18446744073709551615,"pequeno":4294967295,"aberta":true,)"
            R"("etiquetas":["z","a","z"],"marcas":["a","z"],)"
            R"("pecas":{"B":{"nome":"y","cor":"azul"},"b":{"nome":"\"x\"\n","cor":"verde"}},)"
            R"("tampa":{"nome":"t","cor":"azul"},"fundo":null})");
}

// Fields declared `padrao` or `opcional` are still written when they hold their default. Empty
// containers become [] and {}, and empty optionals become null.
TEST(Escrita, VaziosEPadroesTambemSaoEscritos) {
  EXPECT_EQ(compacto(para_json(Caixa{})),
            R"({"numero":0,"pequeno":0,"aberta":false,"etiquetas":[],"marcas":[],"pecas":{},)"
            R"("tampa":null,"fundo":null})");
}

// This is a round trip: the writer's output, read back with unknown keys refused, must compare
// equal to the original record.
TEST(Escrita, OQueSeEscreveOLeitorLeIgual) {
  Caixa c;
  c.numero = 7;
  c.marcas = {"m"};
  c.etiquetas = {"e1", "e2"};
  c.pecas["p"] = Peca{"ç\t", Cor::Verde};
  c.fundo = Peca{"f", Cor::Verde};
  // Unknown keys refused: the writer writes no key the reader would not know.
  const OpcoesLeitura estritas{ChavesDesconhecidas::Recusar, TipoErro::Sistema};
  // It runs once with -1 (one line, no spaces) and once with indent 2, so the reader must accept
  // the whitespace the writer adds.
  for (int recuo : {-1, 2}) {
    const std::string texto =
        para_json(c).dump(recuo, ' ', false, JsonOrdenado::error_handler_t::replace);
    // With `Recusar`, any key the writer emitted that the description lacks would make this read
    // fail.
    auto lido = ler_json<Caixa>(texto, estritas);
    // ASSERT stops the loop on failure and prints the reader's own message.
    ASSERT_TRUE(lido.ok()) << lido.erro().texto;
    EXPECT_EQ(*lido, c) << texto;
  }
}

}  // namespace
}  // namespace lirno::json
