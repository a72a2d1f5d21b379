// Tests: the large growing buffer keeps every byte across growth and refuses what the
// system cannot give.
#include "plataforma/memoria_grande.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lirno::plataforma {
namespace {

TEST(MemoriaGrande, CresceGuardandoOsBytes) {
  MemoriaGrande m;
  EXPECT_TRUE(m.bytes().empty());
  EXPECT_TRUE(m.anexar(""));
  ASSERT_TRUE(m.reservar(10));
  EXPECT_GE(m.capacidade(), 10u);
  std::string esperado;
  // Past the first reservation several times over: every growth keeps what came before.
  for (int i = 0; i < 3000; ++i) {
    const std::string pedaco(1000 + i % 7, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(m.anexar(pedaco));
    esperado += pedaco;
  }
  EXPECT_EQ(m.bytes(), esperado);
  EXPECT_GE(m.capacidade(), esperado.size());

  MemoriaGrande movida = std::move(m);
  EXPECT_EQ(movida.bytes(), esperado);
  EXPECT_TRUE(m.bytes().empty());
}

TEST(MemoriaGrande, ReservaImpossivelFalhaSemPerderNada) {
  MemoriaGrande m;
  ASSERT_TRUE(m.anexar("começo"));
  EXPECT_FALSE(m.reservar(std::uint64_t{1} << 62));
  EXPECT_FALSE(m.reservar(UINT64_MAX));
  EXPECT_EQ(m.bytes(), "começo");
}

}  // namespace
}  // namespace lirno::plataforma
