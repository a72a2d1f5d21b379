// Tests: the clock seam.
#include "plataforma/relogio.hpp"
#include "plataforma/arquivos.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

TEST(Relogio, DatasForaDoAlcanceParamNasPontas) {
  teste::PastaTemporaria t;
  const auto arquivo = t / "trava";
  teste::gravar(arquivo, "");
  // 2300-01-01: past what nanoseconds fit in 64 bits; it must still read as the future.
  const timespec tempos[2] = {{10441152000, 0}, {10441152000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0), 0);
  auto ns = ultima_escrita_ns(arquivo);
  ASSERT_TRUE(ns.ok());
  EXPECT_EQ(*ns, INT64_MAX);
  EXPECT_GT(*ns, agora_ns());
  const timespec normal[2] = {{1800000000, 5}, {1800000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, arquivo.c_str(), normal, 0), 0);
  EXPECT_EQ(*ultima_escrita_ns(arquivo), 1800000000000000005);
}

}  // namespace
}  // namespace lirno::plataforma
