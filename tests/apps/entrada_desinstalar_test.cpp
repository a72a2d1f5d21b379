// Tests: the per-app Uninstall entry.
#include "nucleo/apps/entrada_desinstalar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lirno/fabricante.hpp"
#include "nucleo/apps/associacoes.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/shell.hpp"
#include "tests/apoio/registro_teste.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using plataforma::Colmeia;
using plataforma::OpRegistro;
using plataforma::Registro;
using plataforma::ValorRegistro;

// The key name is the brand, a dot, and the id with its first letter upper-cased. With brand
// "Lirno" and id "foto-facil" this gives "Lirno.Foto-facil".
constexpr std::string_view kChave =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno.Foto-facil";

// Truncating an empty file to the given length makes a file of that size. On Linux the file is
// sparse, so even the 5 TiB case below uses no real disk space.
void arquivo_com_tamanho(const fs::path& caminho, std::uint64_t tamanho) {
  teste::gravar(caminho, "");
  ASSERT_EQ(::truncate(caminho.c_str(), static_cast<off_t>(tamanho)), 0) << caminho;
}

class EntradaDesinstalarTeste : public ::testing::Test {
 protected:
  // With the clock fixed at 0, InstallDate is "19700101". The 1024-byte executable, the only file
  // in the version folder, makes EstimatedSize 1 KiB.
  EntradaDesinstalarTeste() {
    ambiente.marca = "Lirno";
    ambiente.relogio_fixo = 0;
    entrada.id = "foto-facil";
    entrada.nome = "Foto Fácil";
    entrada.versao = "1.2.3";
    entrada.pasta = t / "Apps" / "foto-facil" / "versoes" / "1.2.3";
    entrada.executavel = entrada.pasta / "bin" / "foto.exe";
    arquivo_com_tamanho(entrada.executavel, 1024);
  }
  ~EntradaDesinstalarTeste() override { plataforma::limpar_falhas_registro(); }

  // On a read failure these helpers return an empty list, "<ausente>" or 999, so a missing key or
  // value shows up as an ordinary mismatch instead of an exception.
  std::vector<std::pair<std::string, ValorRegistro>> valores() const {
    auto v = registro.valores(Colmeia::HKCU, kChave);
    return v.ok() ? *v : std::vector<std::pair<std::string, ValorRegistro>>{};
  }
  std::string texto(std::string_view nome) const {
    auto v = registro.ler_valor(Colmeia::HKCU, kChave, nome);
    return v.ok() ? v->texto : "<ausente>";
  }
  std::uint64_t numero(std::string_view nome) const {
    auto v = registro.ler_valor(Colmeia::HKCU, kChave, nome);
    return v.ok() ? v->numero : 999;
  }

  teste::PastaTemporaria t;
  // The registry is stored in a folder under the temporary directory. IdInseguroNaoTocaEmNada
  // checks that an unsafe id never creates this folder.
  Registro registro{t / "registro"};
  Ambiente ambiente;
  EntradaDesinstalar entrada;
};

// The twelve values must appear in exactly this order and no others. The executable path is quoted
// for DisplayIcon, the launcher path is quoted for UninstallString, and the quiet variant only
// appends " --silencioso".
TEST_F(EntradaDesinstalarTeste, ValoresDeUmAppNaOrdem) {
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  const std::string launcher = plataforma::caminho_do_executavel().string();
  const std::string desinstalar = "\"" + launcher + "\" --desinstalar-app foto-facil";
  const auto sz = [](std::string s) { return ValorRegistro::sz(std::move(s)); };
  const std::vector<std::pair<std::string, ValorRegistro>> esperados = {
      {"DisplayName", sz("Foto Fácil")},
      {"DisplayVersion", sz("1.2.3")},
      {"Publisher", sz("Lirno Tecnologia LTDA")},
      {"DisplayIcon", sz("\"" + entrada.executavel.string() + "\"")},
      {"InstallLocation", sz(entrada.pasta.string())},
      {"InstallDate", sz("19700101")},
      {"URLInfoAbout", sz(construcao::pagina_do_fabricante)},
      {"UninstallString", sz(desinstalar)},
      {"QuietUninstallString", sz(desinstalar + " --silencioso")},
      {"EstimatedSize", ValorRegistro::dword(1)},
      {"NoModify", ValorRegistro::dword(1)},
      {"NoRepair", ValorRegistro::dword(1)},
  };
  EXPECT_EQ(valores(), esperados);
  EXPECT_TRUE(std::string_view(construcao::pagina_do_fabricante).starts_with("https://"));
}

// For a brand with a hyphen, the text after it becomes a dot-suffix on the key, which may be empty
// as in "Lirno-". In both cases DisplayName gains " (Teste)".
TEST_F(EntradaDesinstalarTeste, MarcaDeTeste) {
  const std::pair<std::string, std::string> casos[] = {
      {"Lirno-Teste", "Lirno.Foto-facil.Teste"},
      {"Lirno-", "Lirno.Foto-facil."},
  };
  for (const auto& [marca, nome] : casos) {
    ambiente.marca = marca;
    ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
    auto v = registro.ler_valor(Colmeia::HKCU,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + nome,
                                "DisplayName");
    ASSERT_TRUE(v.ok()) << nome;
    EXPECT_EQ(v->texto, "Foto Fácil (Teste)");
  }
}

// Unix seconds become a UTC date in YYYYMMDD form. For example, 86399 is still Jan 1 and 86400 is
// Jan 2. The year 2000 has Feb 29, 2100 does not (4107542400 falls on Mar 1), and the last second
// of 9999 still fits.
TEST_F(EntradaDesinstalarTeste, DataDeInstalacao) {
  const std::pair<std::uint64_t, const char*> casos[] = {
      {0, "19700101"},          {86399, "19700101"},      {86400, "19700102"},
      {951782399, "20000228"},  {951782400, "20000229"},  {951868800, "20000301"},
      {1709164800, "20240229"}, {4107542400, "21000301"}, {253402300799, "99991231"},
  };
  for (const auto& [agora, data] : casos) EXPECT_EQ(data_de_instalacao(agora), data) << agora;
}

// An existing InstallDate is kept on rewrite only if it is a string value of exactly eight digits.
// A dash, seven digits, a letter, nine digits or a DWORD value are all replaced from the clock,
// which here gives 19700101.
TEST_F(EntradaDesinstalarTeste, DataGuardadaNaReescritaSoQuandoTemOitoDigitos) {
  ambiente.relogio_fixo = 951782400;
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  EXPECT_EQ(texto("InstallDate"), "20000229");

  ambiente.relogio_fixo = 0;
  entrada.versao = "1.3.0";
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  EXPECT_EQ(texto("InstallDate"), "20000229") << "a new version keeps the first date";
  EXPECT_EQ(texto("DisplayVersion"), "1.3.0");

  const ValorRegistro invalidas[] = {
      ValorRegistro::sz("2000-02-29"), ValorRegistro::sz("2000022"),
      ValorRegistro::sz("2000022x"),   ValorRegistro::sz("200002290"),
      ValorRegistro::dword(20000229),
  };
  for (const ValorRegistro& v : invalidas) {
    ASSERT_TRUE(registro.escrever_valor(Colmeia::HKCU, kChave, "InstallDate", v).ok());
    ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
    EXPECT_EQ(texto("InstallDate"), "19700101") << v.texto << v.numero;
    ASSERT_TRUE(
        registro.escrever_valor(Colmeia::HKCU, kChave, "InstallDate", ValorRegistro::sz("20000229"))
            .ok());
  }
}

// EstimatedSize is the folder's byte total divided by 1024 and rounded down, so 1023 bytes gives
// 0. The result saturates at the 32-bit maximum: 5 TiB is 5·2^30 KiB, more than 4294967295.
TEST_F(EntradaDesinstalarTeste, TamanhoEstimadoEmKiB) {
  struct Caso {
    const char* nome;
    std::uint64_t bytes;
    std::uint32_t kib;
  };
  const Caso casos[] = {
      {"1023 bytes", 1023, 0},
      {"1024 bytes", 1024, 1},
      {"5 TiB esparsos", 5ull << 40, 4294967295u},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The whole version folder is removed first, executable included, so only dados.bin is
    // counted.
    fs::remove_all(entrada.pasta);
    arquivo_com_tamanho(entrada.pasta / "dados.bin", c.bytes);
    ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
    EXPECT_EQ(numero("EstimatedSize"), c.kib);
  }
}

// The second argument is the depth already reached. From depth 0, files 16 levels down count and
// those 17 levels down do not. Starting at n1 with depth 1 keeps the same cap, and starting at 17
// counts nothing, not even files directly inside.
TEST_F(EntradaDesinstalarTeste, TamanhoDaPastaNaoSegueLinksEParaNaProfundidade) {
  const fs::path v = entrada.pasta;
  fs::remove_all(v);
  arquivo_com_tamanho(v / "a.bin", 100);
  arquivo_com_tamanho(v / "sub" / "b.bin", 20);
  // This 1 GiB file is reachable only through the file link and the folder link, so any
  // link-following would show up in the total.
  arquivo_com_tamanho(t / "fora" / "grande.bin", 1u << 30);
  fs::create_symlink(t / "fora" / "grande.bin", v / "link.bin");
  fs::create_directory_symlink(t / "fora", v / "link-pasta");
  fs::path funda = v;
  for (int nivel = 1; nivel <= 17; ++nivel) {
    funda /= "n" + std::to_string(nivel);
    arquivo_com_tamanho(funda / "f.bin", nivel == 16 ? 3000 : nivel == 17 ? 400000 : 0);
  }
  EXPECT_EQ(tamanho_da_pasta(v, 0), 100u + 20u + 3000u)
      << "links add nothing; 16 levels below count, 17 do not";
  EXPECT_EQ(tamanho_da_pasta(v / "n1", 1), 3000u);
  EXPECT_EQ(tamanho_da_pasta(v, 17), 0u);
  EXPECT_EQ(tamanho_da_pasta(t / "nada", 0), 0u);
  EXPECT_EQ(tamanho_da_pasta(v / "link-pasta", 0), 0u) << "a linked folder is not entered";
}

// The fault hits the fifth value write, InstallLocation, with error code 5. Values are written in
// order and the first failure stops the writing, so exactly the first four values exist.
TEST_F(EntradaDesinstalarTeste, FalhaNaQuintaEscritaDeixaSoAsQuatroPrimeiras) {
  plataforma::injetar_falha_registro(OpRegistro::EscreverValor, 5, 1, "\\InstallLocation");
  auto r = registrar_desinstalacao(registro, ambiente, entrada);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_NE(r.erro().texto.find("(os error 5)"), std::string::npos) << r.erro().texto;
  const auto lidos = valores();
  ASSERT_EQ(lidos.size(), 4u);
  const char* nomes[] = {"DisplayName", "DisplayVersion", "Publisher", "DisplayIcon"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lidos[i].first, nomes[i]);

  // Over an existing entry: the values after the failure keep what they held.
  plataforma::limpar_falhas_registro();
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  const auto antes = valores();
  entrada.versao = "2.0.0";
  entrada.pasta = t / "Apps" / "foto-facil" / "versoes" / "2.0.0";
  plataforma::injetar_falha_registro(OpRegistro::EscreverValor, 5, 1, "\\InstallLocation");
  ASSERT_FALSE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  auto depois = valores();
  // Over an existing entry, the values before the failure are already updated (DisplayVersion
  // becomes "2.0.0"). Those after it keep their old contents, and the number of values stays the
  // same.
  ASSERT_EQ(depois.size(), antes.size());
  EXPECT_EQ(depois[1].second.texto, "2.0.0");
  for (std::size_t i = 4; i < antes.size(); ++i) EXPECT_EQ(depois[i], antes[i]) << antes[i].first;
}

// A value the writer does not own is left untouched, giving the twelve written values plus
// "Comments", 13 in all.
TEST_F(EntradaDesinstalarTeste, ValorDeOutroLauncherFica) {
  ASSERT_TRUE(
      registro.escrever_valor(Colmeia::HKCU, kChave, "Comments", ValorRegistro::sz("antigo")).ok());
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  EXPECT_EQ(texto("Comments"), "antigo");
  EXPECT_EQ(valores().size(), 13u);
}

// Ids with a dot or underscore, and the empty id, are refused before any registry write. Removal
// with such an id does nothing either, so the registry folder is never created.
TEST_F(EntradaDesinstalarTeste, IdInseguroNaoTocaEmNada) {
  for (const char* id : {"foto.facil", "foto_facil", ""}) {
    entrada.id = id;
    auto r = registrar_desinstalacao(registro, ambiente, entrada);
    ASSERT_FALSE(r.ok()) << id;
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, "id de app inseguro para o registro"));
    remover_registro_do_app(registro, ambiente.marca, id, {});
  }
  EXPECT_FALSE(fs::exists(t / "registro"));
}

// Removal deletes both the uninstall entry and the association keys and leaves unrelated keys
// alone. Running it again on a registry with nothing left of the app is expected not to fail.
TEST_F(EntradaDesinstalarTeste, RemocaoLevaEntradaEAssociacoes) {
  ASSERT_TRUE(registrar_desinstalacao(registro, ambiente, entrada).ok());
  ASSERT_TRUE(registrar_associacoes(registro, "Lirno", "foto-facil", "Foto Fácil",
                                    entrada.executavel, {TipoArquivo{"png", {".png"}, {}, {}}}, {})
                  .ok());
  ASSERT_TRUE(
      registro.escrever_valor(Colmeia::HKCU, "Software\\Outro", "x", ValorRegistro::sz("y")).ok());
  remover_registro_do_app(registro, "Lirno", "foto-facil", {});
  EXPECT_EQ(teste::despejar(registro),
            (teste::ConteudoDoRegistro{{"Software\\Outro", {{"x", ValorRegistro::sz("y")}}}}));
  remover_registro_do_app(registro, "Lirno", "foto-facil", {});  // nothing left: still fine
}

}  // namespace
}  // namespace lirno::apps
