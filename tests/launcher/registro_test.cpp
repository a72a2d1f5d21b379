// Tests: the record text and the record folder.
#include "nucleo/launcher/registro.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "plataforma/processos.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::launcher {
namespace {

namespace fs = std::filesystem;

// Counts UTF-8 characters by skipping continuation bytes, those whose top two bits are 10. For
// example, "éa" is three bytes but two characters, because the second byte of "é" is skipped.
std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The "Estado" folder is never created, so every file is missing. Each section heading still
// appears, in a fixed order and followed by a blank line, and the marks line keeps both names with
// empty values.
TEST(TextoDoRegistro, SemNenhumArquivo) {
  teste::PastaTemporaria t;
  EXPECT_EQ(texto_do_registro(t / "Estado", "1.0.0"),
            "Lirno Launcher 1.0.0\n"
            "\n"
            "== erros.txt ==\n"
            "\n"
            "== última troca do launcher ==\n"
            "\n"
            "== diagnostico.txt ==\n"
            "\n"
            "== marcas ==\n"
            "tentado= pronto=\n");
}

// The attempted mark is written with spaces and a newline around it, yet reads back as "1.0.1", so
// mark values are trimmed. The "launcher-troca-ultima.txt" file appears under the "última troca do
// launcher" heading.
TEST(TextoDoRegistro, ArquivosEMarcas) {
  teste::PastaTemporaria t;
  teste::gravar(t / "erros.txt", "1700000000 launcher=1.0.0 op=instalar\n");
  teste::gravar(t / "launcher-troca-ultima.txt", "troca do launcher para 1.0.1\n");
  teste::gravar(t / "diagnostico.txt", "\xff\xfe não é texto");  // an empty section
  teste::gravar(t / "launcher-tentado", "  1.0.1 \n");
  teste::gravar(t / "launcher-pronto", "1.0.1\n");
  EXPECT_EQ(texto_do_registro(t.caminho(), "1.0.0"),
            "Lirno Launcher 1.0.0\n"
            "\n"
            "== erros.txt ==\n"
            "1700000000 launcher=1.0.0 op=instalar\n"
            "\n"
            "== última troca do launcher ==\n"
            "troca do launcher para 1.0.1\n"
            "\n"
            "== diagnostico.txt ==\n"
            "\n"
            "== marcas ==\n"
            "tentado=1.0.1 pronto=1.0.1\n");
}

// The header is 38 ASCII bytes, so 38 characters, which leaves 19962 characters of "erros.txt".
// That is 9981 pairs of "éa", and the cut falls right after an "a".
TEST(TextoDoRegistro, CortadoEmVinteMilCaracteres) {
  teste::PastaTemporaria t;
  // 30,000 characters, most of them two bytes long: the cut counts characters.
  std::string erros;
  for (int i = 0; i < 15000; ++i) erros += "éa";
  teste::gravar(t / "erros.txt", erros);
  teste::gravar(t / "launcher-pronto", "1.0.1");
  const std::string texto = texto_do_registro(t.caminho(), "1.0.0");
  EXPECT_EQ(caracteres(texto), 20000u);
  const std::string cabeca = "Lirno Launcher 1.0.0\n\n== erros.txt ==\n";
  ASSERT_TRUE(texto.starts_with(cabeca));
  // The header, then the first characters of "erros.txt", none of them split.
  std::string esperado = cabeca;
  // n counts characters starting from the header's byte size, which works only because the header
  // is ASCII. i steps through the bytes of "erros.txt" one or two at a time, depending on whether
  // the lead byte is ASCII.
  for (std::size_t i = 0, n = cabeca.size(); n < 20000; ++n) {
    const std::size_t tamanho = static_cast<unsigned char>(erros[i]) < 0x80 ? 1 : 2;
    esperado += erros.substr(i, tamanho);
    i += tamanho;
  }
  EXPECT_EQ(texto, esperado);
  // The cut drops every later section whole, the marks included.
  EXPECT_EQ(texto.find("== marcas =="), std::string::npos);
}

// The script writes its first argument to "abridor.alvo" beside itself, found through $0, so the
// test can see which path the folder opener received.
TEST(PastaDoRegistro, CriadaEMostrada) {
  teste::PastaTemporaria t;
  const fs::path abridor = t / "abridor";
  // Written aside and renamed, so the test never reads the file before its text is in.
  teste::gravar(abridor,
                "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.alvo\"\n");
  // owner_all makes the script executable, so the opener can run it.
  fs::permissions(abridor, fs::perms::owner_all);
  plataforma::definir_abridor(abridor.string());
  const fs::path estado = t / "base" / "Estado";
  // Neither "base" nor "Estado" exists yet, and the call must create both.
  ASSERT_TRUE(abrir_pasta_do_registro(estado).ok());
  EXPECT_TRUE(fs::is_directory(estado));
  // The call does not wait for the opener to finish, so the test polls every 5 ms for up to 20
  // seconds.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(t / "abridor.alvo") && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(teste::ler(t / "abridor.alvo"), estado.string());

  // Only a file manager that cannot start is a failure.
  plataforma::definir_abridor((t / "nada").string());
  auto r = abrir_pasta_do_registro(estado);
  // The opener is reset before the assertions run, since a failing ASSERT returns at once and
  // would leave the override set for later tests.
  plataforma::definir_abridor("");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, "No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace lirno::launcher
