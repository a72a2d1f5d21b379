// Tests: registering, reading back and removing an app's file associations.
#include "nucleo/apps/associacoes.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "nucleo/apps/nome_no_registro.hpp"
#include "nucleo/apps/rotinas_registro.hpp"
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
using teste::ConteudoDoRegistro;

// Every listed extension passes. The rejected cases are case variants, surrounding spaces or a
// newline, a missing dot, a double extension, .exe, an over-long name, and .md5 next to the
// accepted .md.
TEST(ExtensaoPermitida, Tabela) {
  for (std::string_view e : EXTENSOES_PERMITIDAS) EXPECT_TRUE(extensao_permitida(e)) << e;
  for (std::string_view e : {".PDF", ".Pdf", ".pdf ", " .pdf", ".pdf.exe", "pdf", ".", "", ".exe",
                             ".abcdefghijklmnop", ".pdf\n", ".md5"})
    EXPECT_FALSE(extensao_permitida(e)) << e;
  EXPECT_TRUE(extensao_permitida(".md"));
  EXPECT_TRUE(extensao_permitida(".markdown"));
  // Pins the over-long case at 17 bytes, so an edit to that literal can't turn it into an accepted
  // length unnoticed.
  EXPECT_EQ(std::string_view(".abcdefghijklmnop").size(), 17u);
}

// de64 is 60 letters plus .exe, 64 bytes, and must pass. de65, at 65 bytes, must fail, which puts
// the limit between them.
TEST(ExecutavelSeguro, Tabela) {
  const std::string de64 = std::string(60, 'a') + ".exe";
  const std::string de65 = std::string(61, 'a') + ".exe";
  struct Caso {
    std::string nome;
    bool seguro;
  };
  // Only a .exe suffix, in any letter case, is accepted. Path separators, the characters Windows
  // forbids in file names, %, a tab, DEL, the control U+0085 and an embedded NUL are all refused;
  // the NUL case is built with an explicit length so it survives.
  const Caso casos[] = {
      {"App.EXE", true},
      {".exe", true},
      {"foto.exe", true},
      {"Foto Fácil.exe", true},
      {"x.ExE", true},
      {de64, true},
      {de65, false},
      {"app%1.exe", false},
      {"app.com", false},
      {"exe", false},
      {"app.exe ", false},
      {"a/b.exe", false},
      {"a\\b.exe", false},
      {"a:b.exe", false},
      {"a*b.exe", false},
      {"a?b.exe", false},
      {"a\"b.exe", false},
      {"a<b.exe", false},
      {"a>b.exe", false},
      {"a|b.exe", false},
      {"a\tb.exe", false},
      {"a\x7F.exe", false},
      {"a\xC2\x85.exe", false},
      {"a\xC2\xA0.exe", true},  // NO-BREAK SPACE is no control character
      {std::string("a\0b.exe", 7), false},
  };
  for (const Caso& c : casos) EXPECT_EQ(executavel_seguro(c.nome), c.seguro) << c.nome;
}

// Expected result: the executable file names of the other apps only, with bin/x64/ stripped and
// case kept. assinador is left out because abre is false, and foto-facil because it is the caller.
// The order matches the map's id order.
TEST(ExecutaveisDeOutrosApps, SoAppsQueOLauncherAbreMenosOProprio) {
  std::map<std::string, operacao::Instalado> instalados;
  instalados["foto-facil"].executavel = "foto.exe";
  instalados["foto-pro"].executavel = "bin/x64/FOTO.exe";
  instalados["assinador"].executavel = "host.exe";
  instalados["assinador"].abre = false;
  instalados["editor"].executavel = "editor.exe";
  EXPECT_EQ(executaveis_de_outros_apps(instalados, "foto-facil"),
            (std::vector<std::string>{"editor.exe", "FOTO.exe"}));
}

// Names come back sorted by bytes (A.Png before b.Png). nomes_iguais compares the exact set, so a
// case-only difference or a missing name counts as unequal.
TEST(RotinasDoRegistro, NomesDeValoresSaoNomesQueSaoTexto) {
  teste::PastaTemporaria t;
  Registro registro(t / "registro");
  const std::string chave = "Software\\Classes\\.png\\OpenWithProgids";
  // Open-with entries are REG_NONE values: their names count, whatever their data.
  for (const char* nome : {"b.Png", "A.Png", "c"})
    ASSERT_TRUE(registro.escrever_valor(Colmeia::HKCU, chave, nome, ValorRegistro::nenhum()).ok());
  EXPECT_EQ(nomes_de_valores(registro, chave), (std::vector<std::string>{"A.Png", "b.Png", "c"}));
  EXPECT_TRUE(nomes_iguais(registro, chave, {"A.Png", "b.Png", "c"}));
  EXPECT_FALSE(nomes_iguais(registro, chave, {"A.Png", "b.Png"}));
  EXPECT_FALSE(nomes_iguais(registro, chave, {"a.png", "b.png", "c"})) << "bytes, not letters";
  // A key that doesn't exist gives an empty result, and nomes_iguais is then false even against an
  // empty list.
  EXPECT_FALSE(nomes_de_valores(registro, "Software\\Nada"));
  EXPECT_FALSE(nomes_iguais(registro, "Software\\Nada", {})) << "a key that does not open";
}

// Each test starts with the association notification count at zero and ends with injected registry
// failures cleared, so neither leaks into the next test.
class Associacoes : public ::testing::Test {
 protected:
  Associacoes() { plataforma::zerar_notificacoes_de_associacoes(); }
  ~Associacoes() override { plataforma::limpar_falhas_registro(); }

  struct Pedido {
    std::string marca = "Lirno";
    std::string id = "foto-facil";
    std::string nome = "Foto Fácil";
    fs::path executavel;
    std::vector<TipoArquivo> tipos;
    std::vector<std::string> outros;
  };
  // The base request has one type keyed png for .png and .jpg. The executable sits in a version
  // folder under the temporary folder.
  Pedido pedido() const {
    Pedido p;
    p.executavel = t / "Apps" / "foto-facil" / "versoes" / "1.0.0" / "foto.exe";
    p.tipos = {TipoArquivo{"png", {".png", ".jpg"}, "Imagem", std::nullopt}};
    return p;
  }
  static Resultado<void> registrar(Registro& r, const Pedido& p) {
    return registrar_associacoes(r, p.marca, p.id, p.nome, p.executavel, p.tipos, p.outros);
  }
  static std::uint64_t notificacoes() { return plataforma::notificacoes_de_associacoes(); }
  // Every registry change fails from now on: a call that changes nothing consumes none.
  static void proibir_escritas() {
    // Error code 5 is set on each of the four write operations, up to 1000 times. Any attempted
    // write therefore fails and shows up in falhas_registro_consumidas.
    for (OpRegistro op : {OpRegistro::CriarChave, OpRegistro::EscreverValor,
                          OpRegistro::ApagarValor, OpRegistro::ApagarArvore})
      plataforma::injetar_falha_registro(op, 5, 1000);
  }
  // What one registration writes into an empty hive.
  ConteudoDoRegistro registro_novo(const Pedido& p) {
    // The static counter gives each reference hive a fresh folder across calls and tests, so no
    // earlier registration is already in it.
    static int n = 0;
    Registro limpo(t / ("referencia" + std::to_string(++n)));
    EXPECT_TRUE(registrar(limpo, p).ok());
    return teste::despejar(limpo);
  }

  teste::PastaTemporaria t;
  Registro registro{t / "registro"};
};

TEST_F(Associacoes, ExemploDaFotoFacilDaExatamenteAsLinhasEsperadas) {
  const Pedido p = pedido();
  ASSERT_TRUE(registrar(registro, p).ok());
  const std::string e = p.executavel.string();
  const auto sz = [](std::string s) { return ValorRegistro::sz(std::move(s)); };
  // One command string quotes the executable and "%1", and one icon string ends in ,0. Both are
  // reused by every class below.
  const std::string c = "\"" + e + "\" \"%1\"", i = "\"" + e + "\",0";
  // Both extensions point at the one ProgID Lirno.Foto-facil.png. An Arquivo class is written too,
  // although no type in the request is keyed Arquivo.
  const ConteudoDoRegistro esperado = {
      {"Software\\Classes\\Applications\\foto.exe", {{"FriendlyAppName", sz("Foto Fácil")}}},
      {"Software\\Classes\\Applications\\foto.exe\\DefaultIcon", {{"", sz(i)}}},
      {"Software\\Classes\\Applications\\foto.exe\\shell\\open\\command", {{"", sz(c)}}},
      {"Software\\Classes\\Applications\\foto.exe\\SupportedTypes",
       {{".png", sz("")}, {".jpg", sz("")}}},
      {"Software\\Classes\\Lirno.Foto-facil.Arquivo",
       {{"", sz("Arquivo (Foto Fácil)")}, {"FriendlyTypeName", sz("Arquivo (Foto Fácil)")}}},
      {"Software\\Classes\\Lirno.Foto-facil.Arquivo\\DefaultIcon", {{"", sz(i)}}},
      {"Software\\Classes\\Lirno.Foto-facil.Arquivo\\shell\\open\\command", {{"", sz(c)}}},
      {"Software\\Classes\\Lirno.Foto-facil.png",
       {{"", sz("Imagem (Foto Fácil)")}, {"FriendlyTypeName", sz("Imagem (Foto Fácil)")}}},
      {"Software\\Classes\\Lirno.Foto-facil.png\\DefaultIcon", {{"", sz(i)}}},
      {"Software\\Classes\\Lirno.Foto-facil.png\\shell\\open\\command", {{"", sz(c)}}},
      {"Software\\Lirno\\Associacoes\\Lirno.Foto-facil", {{"Executavel", sz("foto.exe")}}},
      {"Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities",
       {{"ApplicationName", sz("Foto Fácil")},
        {"ApplicationDescription", sz("Foto Fácil, da Lirno")}}},
      {"Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities\\FileAssociations",
       {{".png", sz("Lirno.Foto-facil.png")}, {".jpg", sz("Lirno.Foto-facil.png")}}},
      {"Software\\RegisteredApplications",
       {{"Lirno.Foto-facil", sz("Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities")}}},
      {"Software\\Classes\\.png\\OpenWithProgids",
       {{"Lirno.Foto-facil.png", ValorRegistro::nenhum()}}},
      {"Software\\Classes\\.jpg\\OpenWithProgids",
       {{"Lirno.Foto-facil.png", ValorRegistro::nenhum()}}},
  };
  const ConteudoDoRegistro lido = teste::despejar(registro);
  EXPECT_EQ(lido, esperado) << teste::descrever(lido);
  EXPECT_EQ(notificacoes(), 1u);
}

// With marca Lirno-Teste, the keys keep the Lirno prefix and gain a .Teste piece after the id, and
// the display name gains (Teste).
TEST_F(Associacoes, MarcaDeTesteNomeiaTudoComOTerceiroPedaco) {
  Pedido p = pedido();
  p.marca = "Lirno-Teste";
  ASSERT_TRUE(registrar(registro, p).ok());
  auto v = registro.ler_valor(Colmeia::HKCU, "Software\\Classes\\Lirno.Foto-facil.Teste.png",
                              "FriendlyTypeName");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->texto, "Imagem (Foto Fácil (Teste))");
  EXPECT_TRUE(
      registro.chave_existe(Colmeia::HKCU, "Software\\Lirno\\Associacoes\\Lirno.Foto-facil.Teste"));
}

TEST_F(Associacoes, SegundaChamadaIgualNaoEscreveNemNotifica) {
  Pedido p = pedido();
  // A type with an icon file and a type keyed Arquivo are added, so the unchanged check also
  // covers those rows.
  p.tipos.push_back(TipoArquivo{"pdf", {".pdf"}, std::nullopt, t / "icones" / "pdf.ico"});
  p.tipos.push_back(TipoArquivo{"Arquivo", {".txt", ".log"}, std::nullopt, std::nullopt});
  ASSERT_TRUE(registrar(registro, p).ok());
  ASSERT_EQ(notificacoes(), 1u);
  proibir_escritas();
  // With every write forbidden, the identical second call must still succeed, which it can only do
  // by attempting no write.
  EXPECT_TRUE(registrar(registro, p).ok());
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u) << "nothing may be written";
  EXPECT_EQ(notificacoes(), 1u);
}

TEST_F(Associacoes, UmValorDiferenteReescreveTudo) {
  struct Caso {
    const char* nome;
    std::function<void(Pedido&)> mudar;
  };
  // Each case changes one input of a registration already made and expects exactly one more
  // notification.
  const Caso casos[] = {
      {"nome exibido", [](Pedido& p) { p.nome = "Foto Fácil 2"; }},
      {"ícone", [this](Pedido& p) { p.tipos[0].icone = t / "icones" / "png.ico"; }},
      {"pasta da versão",
       [this](Pedido& p) {
         p.executavel = t / "Apps" / "foto-facil" / "versoes" / "1.1.0" / "foto.exe";
       }},
      {"extensão a menos", [](Pedido& p) { p.tipos[0].extensoes = {".png"}; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A separate hive per case keeps one case's leftovers from hiding another's.
    Registro r(t / ("registro-" + std::string(c.nome)));
    Pedido p = pedido();
    ASSERT_TRUE(registrar(r, p).ok());
    const auto antes = notificacoes();
    c.mudar(p);
    ASSERT_TRUE(registrar(r, p).ok());
    EXPECT_EQ(notificacoes(), antes + 1);
    // Nothing of the old registration is left: the hive is what a first registration makes.
    const ConteudoDoRegistro lido = teste::despejar(r);
    EXPECT_EQ(lido, registro_novo(p)) << teste::descrever(lido);
  }
}

TEST_F(Associacoes, ValorAlteradoPorOutroProgramaEReescrito) {
  const Pedido p = pedido();
  // Each pair names a value that another program overwrote with "outro". The next registration
  // must notice it, rewrite, and bring the whole hive back to novo.
  const std::pair<const char*, const char*> alterados[] = {
      {"Software\\Lirno\\Associacoes\\Lirno.Foto-facil", "Executavel"},
      {"Software\\Classes\\Applications\\foto.exe\\shell\\open\\command", ""},
      {"Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities\\FileAssociations", ".jpg"},
      {"Software\\RegisteredApplications", "Lirno.Foto-facil"},
  };
  const ConteudoDoRegistro novo = registro_novo(p);
  for (const auto& [chave, nome] : alterados) {
    SCOPED_TRACE(std::string(chave) + " " + nome);
    // The shared registro carries on between iterations, so each one starts from the state the
    // previous one restored.
    ASSERT_TRUE(registrar(registro, p).ok());
    ASSERT_TRUE(
        registro.escrever_valor(Colmeia::HKCU, chave, nome, ValorRegistro::sz("outro")).ok());
    const auto antes = notificacoes();
    ASSERT_TRUE(registrar(registro, p).ok());
    EXPECT_EQ(notificacoes(), antes + 1);
    EXPECT_EQ(teste::despejar(registro), novo);
  }
  // A value the read-back looks at by name only: an extra one under the app's own keys.
  ASSERT_TRUE(registro
                  .escrever_valor(Colmeia::HKCU,
                                  "Software\\Classes\\Applications\\foto.exe\\SupportedTypes",
                                  ".txt", ValorRegistro::sz(""))
                  .ok());
  ASSERT_TRUE(registrar(registro, p).ok());
  EXPECT_EQ(teste::despejar(registro), novo);
}

TEST_F(Associacoes, RemocaoLevaSoOQueEraDoApp) {
  const Pedido p = pedido();
  // Removal must take every value the app wrote and nothing else, and must notify exactly once.
  ASSERT_TRUE(registrar(registro, p).ok());
  // Another program's handler for .png, with its own Open-with entry and default value.
  const ConteudoDoRegistro alheio = {
      {"Software\\Classes\\.png", {{"", ValorRegistro::sz("Outro.Png")}}},
      {"Software\\Classes\\.png\\OpenWithProgids", {{"Outro.Png", ValorRegistro::nenhum()}}},
      {"Software\\Classes\\Outro.Png\\shell\\open\\command", {{"", ValorRegistro::sz("x")}}},
      {"Software\\RegisteredApplications", {{"Outro", ValorRegistro::sz("Software\\Outro")}}},
  };
  for (const auto& [chave, valores] : alheio)
    for (const auto& [nome, v] : valores)
      ASSERT_TRUE(registro.escrever_valor(Colmeia::HKCU, chave, nome, v).ok());
  ASSERT_TRUE(remover_associacoes(registro, p.marca, p.id, {}).ok());
  const ConteudoDoRegistro lido = teste::despejar(registro);
  // For this to hold while the .jpg key still exists, that key must be left with no values.
  EXPECT_EQ(lido, alheio) << teste::descrever(lido);
  EXPECT_TRUE(registro.chave_existe(Colmeia::HKCU, "Software\\Classes\\.jpg\\OpenWithProgids"))
      << "extension keys stay, emptied of the app's values";
  EXPECT_EQ(notificacoes(), 2u);

  ASSERT_TRUE(remover_associacoes(registro, p.marca, p.id, {}).ok());
  EXPECT_EQ(notificacoes(), 2u) << "nothing was registered: no notification";
}

TEST_F(Associacoes, RemocaoNaoSegueProgidsForaDoNomeDoApp) {
  const std::string fa =
      "Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities\\FileAssociations";
  // FileAssociations is filled by hand with ProgIDs outside the app's own name pattern. Each one
  // has a class key holding a Marca value beside it.
  const std::pair<std::string, std::string> valores[] = {
      {".png", "Lirno.Foto-facil.png\\x"},  // a backslash would reach a subkey
      {".jpg", "Outro.jpg"},                // another app's name space
      {".exe", "Lirno.Foto-facil.exe"},     // not an allowed extension
      {".pdf", "Lirno.Foto-facilX"},        // the name without its dot
  };
  for (const auto& [nome, dados] : valores) {
    ASSERT_TRUE(registro.escrever_valor(Colmeia::HKCU, fa, nome, ValorRegistro::sz(dados)).ok());
    ASSERT_TRUE(registro
                    .escrever_valor(Colmeia::HKCU, "Software\\Classes\\" + dados, "Marca",
                                    ValorRegistro::sz("fica"))
                    .ok());
  }
  // Removal must keep all of those class keys, yet still delete the app's Associacoes key and
  // notify once.
  ASSERT_TRUE(remover_associacoes(registro, "Lirno", "foto-facil", {}).ok());
  for (const auto& [nome, dados] : valores)
    EXPECT_TRUE(registro.chave_existe(Colmeia::HKCU, "Software\\Classes\\" + dados)) << dados;
  EXPECT_FALSE(
      registro.chave_existe(Colmeia::HKCU, "Software\\Lirno\\Associacoes\\Lirno.Foto-facil"));
  EXPECT_EQ(notificacoes(), 1u);
}

TEST_F(Associacoes, PreCondicoesRecusamSemTocarEmNada) {
  struct Caso {
    const char* nome;
    std::function<void(Pedido&)> mudar;
    std::string_view texto;
  };
  // The listed texts are checked exactly. The id-and-executable case shows the id is checked
  // before the executable.
  const Caso casos[] = {
      {"id com ponto", [](Pedido& p) { p.id = "foto.facil"; },
       "id de app inseguro para o registro"},
      {"id com sublinhado", [](Pedido& p) { p.id = "foto_facil"; }, kTextoIdInseguro},
      {"id vazio", [](Pedido& p) { p.id = ""; }, kTextoIdInseguro},
      {"id inseguro antes do executável",
       [](Pedido& p) {
         p.id = "a.b";
         p.executavel = "/x/app.com";
       },
       kTextoIdInseguro},
      {"executável sem nome", [](Pedido& p) { p.executavel = "/x/"; },
       "nome de executável inseguro para o registro"},
      {"executável .com", [](Pedido& p) { p.executavel = "/x/app.com"; }, kTextoExecutavelInseguro},
      {"executável com %", [](Pedido& p) { p.executavel = "/x/app%1.exe"; },
       kTextoExecutavelInseguro},
      {"nenhum tipo", [](Pedido& p) { p.tipos.clear(); }, "tipo de associação inválido"},
      {"tipo sem extensão", [](Pedido& p) { p.tipos[0].extensoes.clear(); }, kTextoTipoInvalido},
      {"extensão fora da lista", [](Pedido& p) { p.tipos[0].extensoes.push_back(".PNG"); },
       kTextoTipoInvalido},
      {"chave vazia", [](Pedido& p) { p.tipos[0].chave = ""; }, kTextoTipoInvalido},
      {"chave com hífen", [](Pedido& p) { p.tipos[0].chave = "p-ng"; }, kTextoTipoInvalido},
      {"chave com barra", [](Pedido& p) { p.tipos[0].chave = "png\\x"; }, kTextoTipoInvalido},
      {"extensão em dois tipos",
       [](Pedido& p) {
         p.tipos.push_back(TipoArquivo{"jpg", {".jpg"}, {}, {}});
       },
       kTextoTipoInvalido},
      {"dois tipos num ProgID",
       [](Pedido& p) {
         p.tipos.push_back(TipoArquivo{"PNG", {".gif"}, {}, {}});
       },
       kTextoTipoInvalido},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Pedido p = pedido();
    c.mudar(p);
    auto r = registrar(registro, p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, std::string(c.texto)));
    EXPECT_TRUE(teste::despejar(registro).empty());
    // A refused request must not create even the hive folder.
    EXPECT_FALSE(fs::exists(t / "registro")) << "not even a read that creates the hive";
  }
  // Removal refuses the same unsafe id. No case in this test sends a notification.
  auto r = remover_associacoes(registro, "Lirno", "foto.facil", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().texto, kTextoIdInseguro);
  EXPECT_EQ(notificacoes(), 0u);
}

TEST_F(Associacoes, FalhaNoMeioDeixaOParcialEAProximaChamadaRecomeca) {
  const Pedido p = pedido();
  // Only the RegisteredApplications value write fails, once, with code 5. This shows
  // FileAssociations is written before it and OpenWithProgids after it.
  plataforma::injetar_falha_registro(OpRegistro::EscreverValor, 5, 1,
                                     "RegisteredApplications\\Lirno.Foto-facil");
  auto r = registrar(registro, p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_NE(r.erro().texto.find("(os error 5)"), std::string::npos) << r.erro().texto;
  EXPECT_EQ(notificacoes(), 0u);
  EXPECT_TRUE(registro.chave_existe(
      Colmeia::HKCU,
      "Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities\\FileAssociations"))
      << "rows written before the failure stay";
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, "Software\\Classes\\.png\\OpenWithProgids"))
      << "rows after it are not written";

  // The failure was single-use, so the retry succeeds and leaves the same hive as a clean first
  // registration.
  ASSERT_TRUE(registrar(registro, p).ok());
  EXPECT_EQ(notificacoes(), 1u);
  EXPECT_EQ(teste::despejar(registro), registro_novo(p));
}

// Two apps whose executables share a file name share Software\Classes\Applications\<X>.
// Neither may take it from the other: each would then find the other's command there,
// rewrite both registrations at every operation, and removing one would break the
// other's "Open with".
TEST_F(Associacoes, ExecutavelDeMesmoNomeEmDoisAppsNaoReescreveSemFim) {
  // a registers alone first, so the shared key Applications\foto.exe starts out holding a's
  // command.
  Pedido a = pedido();
  Pedido b = pedido();
  b.id = "foto-pro";
  b.nome = "Foto Pro";
  b.executavel = t / "Apps" / "foto-pro" / "versoes" / "2.0.0" / "FOTO.exe";
  b.tipos = {TipoArquivo{"pdf", {".pdf"}, {}, {}}};
  const std::string comando = "Software\\Classes\\Applications\\foto.exe\\shell\\open\\command";
  const std::string comando_a = "\"" + a.executavel.string() + "\" \"%1\"";
  const std::string comando_b = "\"" + b.executavel.string() + "\" \"%1\"";

  ASSERT_TRUE(registrar(registro, a).ok());  // a alone
  // outros lists the executable of the other installed app. That is what lets each registration
  // leave the shared key alone.
  a.outros = {"FOTO.exe"};
  b.outros = {"foto.exe"};
  ASSERT_TRUE(registrar(registro, b).ok());  // b installed next to a
  ASSERT_EQ(notificacoes(), 2u);
  proibir_escritas();
  // Three rounds run with writes forbidden, and neither registration finds anything to rewrite.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(registrar(registro, a).ok());
    EXPECT_TRUE(registrar(registro, b).ok());
  }
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u) << "both registrations are current";
  plataforma::limpar_falhas_registro();
  EXPECT_EQ(notificacoes(), 2u);
  EXPECT_EQ(registro.ler_valor(Colmeia::HKCU, comando, "")->texto, comando_a);

  // Removing b leaves a's "Open with" whole, and a's registration stays current.
  ASSERT_TRUE(remover_associacoes(registro, b.marca, b.id, b.outros).ok());
  // b's outros named foto.exe, so its removal skipped the shared key.
  EXPECT_EQ(registro.ler_valor(Colmeia::HKCU, comando, "")->texto, comando_a);
  a.outros.clear();
  proibir_escritas();
  EXPECT_TRUE(registrar(registro, a).ok());
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u);
  plataforma::limpar_falhas_registro();

  // The other way round: a removed, b takes the key over at its next registration.
  b.outros = {"foto.exe"};
  ASSERT_TRUE(registrar(registro, b).ok());
  // a's removal lists b's FOTO.exe, so the shared key is kept for b.
  ASSERT_TRUE(remover_associacoes(registro, a.marca, a.id, {"FOTO.exe"}).ok());
  ASSERT_TRUE(registro.chave_existe(Colmeia::HKCU, comando));
  b.outros.clear();
  ASSERT_TRUE(registrar(registro, b).ok());
  EXPECT_EQ(registro.ler_valor(Colmeia::HKCU, comando, "")->texto, comando_b);
  // Removing the last app leaves the hive with no values at all.
  ASSERT_TRUE(remover_associacoes(registro, b.marca, b.id, {}).ok());
  EXPECT_TRUE(teste::despejar(registro).empty()) << teste::descrever(teste::despejar(registro));
}

}  // namespace
}  // namespace lirno::apps
