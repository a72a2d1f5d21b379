// Tests: the large growing buffer keeps every byte across growth and refuses what the
// system cannot give; its followers see every byte once, in order, even while the buffer
// moves under them.
#include "plataforma/memoria_grande.hpp"

#include <gtest/gtest.h>

#include <atomic>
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

// Each follower copies what it is handed; growing from a tiny reservation remaps the buffer
// many times while they read.
TEST(MemoriaGrande, SeguidoresVeemCadaByteEmOrdemAtravesDoCrescimento) {
  std::string visto[3];
  std::string esperado;
  {
    MemoriaGrande m;
    for (std::string& v : visto) m.acompanhar([&v](std::string_view s) { v.append(s); });
    ASSERT_TRUE(m.reservar(10));
    for (int i = 0; i < 6000; ++i) {
      const std::string pedaco(1000 + i % 13, static_cast<char>('a' + i % 26));
      ASSERT_TRUE(m.anexar(pedaco));
      esperado += pedaco;
    }
    m.concluir();
    // Once concluded, every follower has seen all: no wait is needed to compare.
    for (const std::string& v : visto) EXPECT_EQ(v, esperado);
    EXPECT_EQ(m.bytes(), esperado);
    EXPECT_FALSE(m.anexar("depois do fim"));
    EXPECT_EQ(m.bytes(), esperado);
  }
  for (const std::string& v : visto) EXPECT_EQ(v.size(), esperado.size());
}

TEST(MemoriaGrande, ConcluirSemBytesESemReserva) {
  int chamadas = 0;
  MemoriaGrande m;
  m.acompanhar([&](std::string_view) { ++chamadas; });
  m.concluir();
  EXPECT_EQ(chamadas, 0);
  EXPECT_TRUE(m.bytes().empty());
}

// A download that fails ends with the buffer dropped unconcluded: the followers stop, and
// none is handed anything past what was appended.
TEST(MemoriaGrande, DescartadaSemConcluirParaOsSeguidores) {
  std::atomic<std::size_t> visto{0};
  {
    MemoriaGrande m;
    m.acompanhar([&](std::string_view s) { visto += s.size(); });
    ASSERT_TRUE(m.reservar(1 << 20));
    ASSERT_TRUE(m.anexar(std::string(3 << 20, 'x')));
  }
  EXPECT_LE(visto.load(), std::size_t{3} << 20);
}

}  // namespace
}  // namespace lirno::plataforma
