// Tests: our shell-link writer, read back by liblnk's lnkinfo.
#include "plataforma/lnk.hpp"

#include <gtest/gtest.h>

#include "plataforma/arquivos.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::plataforma {
namespace {

namespace fs = std::filesystem;

TEST(Lnk, LnkinfoLeCaminhosNaoAsciiEOCaminhoRelativo) {
  teste::PastaTemporaria t;
  // The target sits two folders below t, so a link stored in t/Menu/Início has to climb two levels
  // to reach it; the relative-path check below depends on that layout.
  const fs::path alvo = t / "Programas" / "Lirno Launcher" / "lançador ✓.exe";
  // 3000 bytes gives a known size that the link records and lnkinfo later reports.
  teste::gravar(alvo, std::string(3000, 'x'));
  auto link = LinkDoShell::para_alvo(alvo);
  ASSERT_TRUE(link.ok()) << link.erro().texto();
  link->definir_argumentos("--abrir café");
  link->definir_descricao("Lançador ✓");
  link->definir_pasta_de_trabalho((t / "Apps" / "ção").string());
  link->definir_icone((t / "Apps" / "ção" / "ícone.exe").string(), 0);
  const fs::path caminho = t / "Menu" / "Início" / "Atalho ✓.lnk";
  fs::create_directories(caminho.parent_path());
  ASSERT_TRUE(link->gravar(caminho).ok());

  // The fields are read back by lnkinfo's printed labels, so each check names one label as that
  // tool spells it.
  auto campos = teste::ler_com_lnkinfo(caminho);
  ASSERT_TRUE(campos) << "lnkinfo (liblnk-utils) must accept the file";
  EXPECT_EQ((*campos)["Local path"], alvo.string());
  // From t/Menu/Início, two levels up reach t, and the path then goes down to the target, all
  // non-ASCII characters kept.
  EXPECT_EQ((*campos)["Relative path"], "../../Programas/Lirno Launcher/lançador ✓.exe");
  EXPECT_EQ((*campos)["Command line arguments"], "--abrir café");
  EXPECT_EQ((*campos)["Description"], "Lançador ✓");
  EXPECT_EQ((*campos)["Working directory"], (t / "Apps" / "ção").string());
  EXPECT_EQ((*campos)["Icon location"], (t / "Apps" / "ção" / "ícone.exe").string());
  // The size recorded for the target is the 3000 bytes written above, shown by lnkinfo with its
  // unit.
  EXPECT_EQ((*campos)["File size"], "3000 bytes");
}

TEST(Lnk, CabecalhoEBandeiras) {
  teste::PastaTemporaria t;
  teste::gravar(t / "alvo.exe", "x");
  auto link = LinkDoShell::para_alvo(t / "alvo.exe");
  ASSERT_TRUE(link.ok());
  // bytes() builds the file content without writing it; it is given the path the link would have.
  // No optional string is set yet.
  auto sem_nada = link->bytes(t / "a.lnk");
  ASSERT_TRUE(sem_nada.ok());
  const std::string& b = *sem_nada;
  // The header is 0x4C bytes, the same number its first little-endian field holds, so the header
  // must be wholly present before the flag byte at 0x14 is read.
  ASSERT_GE(b.size(), 0x4Cu);
  EXPECT_EQ(b.substr(0, 4), std::string("\x4C\0\0\0", 4));
  EXPECT_EQ(b.substr(4, 16), std::string("\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16));
  // LinkInfo, relative path and Unicode only: nothing set, nothing claimed.
  EXPECT_EQ(static_cast<unsigned char>(b[0x14]), 0x2 | 0x8 | 0x80);
  EXPECT_EQ(b.substr(b.size() - 4), std::string(4, '\0')) << "ends with the terminal block";

  // A description is the name string, the first of the string data.
  link->definir_descricao("Lirno");
  auto com_nome = link->bytes(t / "a.lnk");
  ASSERT_TRUE(com_nome.ok());
  // Setting a description only adds 0x4 to the flags; the three flags set before stay set.
  EXPECT_EQ(static_cast<unsigned char>((*com_nome)[0x14]), 0x2 | 0x4 | 0x8 | 0x80);
  // The string data begins after the LinkInfo, whose size is its first field.
  std::size_t inicio = 0x4C;
  // This reads the 32-bit little-endian LinkInfo size at 0x4C, highest byte first. For example,
  // bytes 3C 00 00 00 give 0x3C, so the string data starts at 0x4C + 0x3C = 0x88.
  for (int i = 3; i >= 0; --i)
    inicio += static_cast<std::size_t>(static_cast<unsigned char>((*com_nome)[0x4C + i]))
              << (8 * i);
  // The name string is a 16-bit character count (5) followed by UTF-16LE text at two bytes per
  // character: 2 + 5 × 2 = 12 bytes.
  EXPECT_EQ(com_nome->substr(inicio, 12), std::string("\x05\0L\0i\0r\0n\0o\0", 12))
      << "the name string comes first in the string data";
}

TEST(Lnk, FalhasDoAlvoDoTextoEDaEscrita) {
  teste::PastaTemporaria t;
  auto ausente = LinkDoShell::para_alvo(t / "nada.exe");
  ASSERT_FALSE(ausente.ok());
  // A missing target is reported with Windows code 2, file not found.
  EXPECT_EQ(ausente.erro().codigo_windows, 2u);

  teste::gravar(t / "alvo.exe", "x");
  auto link = LinkDoShell::para_alvo(t / "alvo.exe");
  ASSERT_TRUE(link.ok());
  link->definir_argumentos(std::string(65536, 'a'));  // past what a 16-bit count holds
  auto longo = link->gravar(t / "a.lnk");
  ASSERT_FALSE(longo.ok());
  // An over-long string is refused with 87, the invalid-parameter code, at write time and not when
  // it is set.
  EXPECT_EQ(longo.erro().codigo_windows, 87u);
  // A refused link leaves no partial file behind.
  EXPECT_FALSE(fs::exists(t / "a.lnk"));

  // 65535 is the largest count 16 bits can hold, so this length is accepted.
  link->definir_argumentos(std::string(65535, 'a'));
  EXPECT_TRUE(link->gravar(t / "a.lnk").ok());

  // One write failure with code 32 is armed for b.lnk. limpar_falhas runs before the asserts, so a
  // failing assert cannot leave the failure armed for later tests.
  injetar_falha(OpArquivo::Escrever, 32, 1, "b.lnk");
  auto em_uso = link->gravar(t / "b.lnk");
  limpar_falhas();
  ASSERT_FALSE(em_uso.ok());
  EXPECT_EQ(em_uso.erro().codigo_windows, 32u);
}

}  // namespace
}  // namespace lirno::plataforma
