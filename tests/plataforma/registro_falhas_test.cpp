// Tests: injected failures of the emulated registry's changes.
#include <gtest/gtest.h>

#include "plataforma/registro.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

constexpr auto HKCU = Colmeia::HKCU;

// Two failures are armed at once, each bound to its own operation and key. A write to another
// value name in the same key passes untouched.
TEST(RegistroFalhas, FalhaInjetadaAtingeSoOAlvoENadaMuda) {
  teste::PastaTemporaria t;
  Registro reg(t / "registro");
  ASSERT_TRUE(reg.escrever_valor(HKCU, "Software\\A", "Antes", ValorRegistro::sz("1")).ok());
  // The arguments are the operation, the code to report, how many calls fail (1), and the path the
  // failure matches.
  injetar_falha_registro(OpRegistro::EscreverValor, 5, 1, "Software\\A\\Alvo");
  injetar_falha_registro(OpRegistro::ApagarArvore, 32, 1, "Software\\A");
  EXPECT_TRUE(reg.escrever_valor(HKCU, "Software\\A", "Outro", ValorRegistro::sz("2")).ok());
  auto falha = reg.escrever_valor(HKCU, "Software\\A", "Alvo", ValorRegistro::sz("3"));
  ASSERT_FALSE(falha.ok());
  EXPECT_EQ(falha.erro().codigo_windows, 5u);
  EXPECT_TRUE(reg.escrever_valor(HKCU, "Software\\A", "Alvo", ValorRegistro::sz("3")).ok())
      << "only the next call fails";
  auto arvore = reg.apagar_arvore(HKCU, "Software\\A");
  ASSERT_FALSE(arvore.ok());
  EXPECT_EQ(arvore.erro().codigo_windows, 32u);
  // Both armed failures were consumed. Clearing them also resets the consumed count to zero.
  EXPECT_EQ(falhas_registro_consumidas(), 2u);
  limpar_falhas_registro();
  EXPECT_EQ(falhas_registro_consumidas(), 0u);

  auto valores = reg.valores(HKCU, "Software\\A");
  ASSERT_TRUE(valores.ok()) << "the failed deletion left the key";
  // Antes, Outro and the retried Alvo are all there, in the order written, with Alvo last.
  ASSERT_EQ(valores->size(), 3u);
  EXPECT_EQ((*valores)[2].first, "Alvo");
}

}  // namespace
}  // namespace lirno::plataforma
