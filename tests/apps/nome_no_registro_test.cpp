// Tests: an app's registry name and shown name.
#include "nucleo/apps/nome_no_registro.hpp"

#include <gtest/gtest.h>

namespace lirno::apps {
namespace {

// The table shows how the name is formed. A lowercase first letter is raised ("a" to "A"), and an
// "ln" prefix followed only by letters becomes "Ln" with the next letter raised ("lnquadro" to
// "LnQuadro"), while "lnselo2" only gets its first letter raised. A digit or dash first is left as
// is. A brand after "Lirno-" prefixes, repeated or not, becomes a suffix, and any other brand is
// appended whole, case and spaces kept. Ids that are empty or hold '.', '_', space, backslash or
// non-ASCII letters give no name.
TEST(NomeNoRegistro, Tabela) {
  struct Caso {
    std::string_view id;
    std::string_view marca;
    std::optional<std::string> nome;
  };
  const Caso casos[] = {
      {"foto-facil", "Lirno", "Lirno.Foto-facil"},
      {"lnquadro", "Lirno", "Lirno.LnQuadro"},
      {"lntarso", "Lirno", "Lirno.LnTarso"},
      {"lnselo", "Lirno", "Lirno.LnSelo"},
      {"lnselo2", "Lirno", "Lirno.Lnselo2"},
      {"7zip", "Lirno", "Lirno.7zip"},
      {"-x", "Lirno", "Lirno.-x"},
      {"Foto", "Lirno", "Lirno.Foto"},
      {"a", "Lirno", "Lirno.A"},
      {"foto-facil", "Lirno-Teste", "Lirno.Foto-facil.Teste"},
      {"foto-facil", "Outra", "Lirno.Foto-facil.Outra"},
      {"foto-facil", "Lirno-Lirno-Teste", "Lirno.Foto-facil.Teste"},
      {"foto-facil", "Lirno-", "Lirno.Foto-facil."},
      {"foto-facil", "lirno", "Lirno.Foto-facil.lirno"},
      {"foto-facil", "Lirno ", "Lirno.Foto-facil.Lirno "},
      {"lnquadro", "Lirno-Teste", "Lirno.LnQuadro.Teste"},
      {"foto.facil", "Lirno", std::nullopt},
      {"foto_facil", "Lirno", std::nullopt},
      {"", "Lirno", std::nullopt},
      {"foto facil", "Lirno", std::nullopt},
      {"foto\\facil", "Lirno", std::nullopt},
      {"fotó", "Lirno", std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(nome_no_registro(c.id, c.marca), c.nome) << c.id << " / " << c.marca;
}

// Unlike the registry name, the shown name treats the lowercase brand "lirno" like "Lirno-Teste":
// both add " (Teste)", and only "Lirno" adds nothing.
TEST(NomeNoRegistro, NomeExibidoMarcaOutraQueLirno) {
  EXPECT_EQ(nome_exibido("Foto Fácil", "Lirno"), "Foto Fácil");
  EXPECT_EQ(nome_exibido("Foto Fácil", "Lirno-Teste"), "Foto Fácil (Teste)");
  EXPECT_EQ(nome_exibido("Foto Fácil", "lirno"), "Foto Fácil (Teste)");
}

}  // namespace
}  // namespace lirno::apps
