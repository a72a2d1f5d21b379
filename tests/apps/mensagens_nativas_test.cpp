// Tests: native-messaging host registration and its refusals.
#include "nucleo/apps/mensagens_nativas.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plataforma/arquivos.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using plataforma::Colmeia;
using plataforma::Registro;
using plataforma::ValorRegistro;

// These are the per-user (HKCU) key paths that the code under test must produce for each browser.
constexpr std::string_view kChaveChrome =
    "Software\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador";
constexpr std::string_view kChaveEdge =
    "Software\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador";

// The fixture knows two origin names. Its component lists an unknown name, a repeat and both known
// ones. Its package executable (bin/host.exe) differs from the app's own (geral/assinador.exe), so
// tests can tell which one is used.
class MensagensNativas : public ::testing::Test {
 protected:
  MensagensNativas() {
    ambiente.pasta_base = t / "base";
    configuracao.plataforma = "windows-x86_64";
    configuracao.origens_nm = {{"assinador", "chrome-extension://abcdefgh/"},
                               {"outro", "chrome-extension://ijklmnop/"}};
    componente.id = "assinador";
    componente.nome = "Assinador \"Lirno\" – digital";
    componente.tipo = catalogo::TipoApp::ComponenteNativo;
    componente.executavel = "geral/assinador.exe";
    componente.registro_nm =
        catalogo::RegistroNmCatalogo{{"desconhecida", "assinador", "outro", "assinador"}};
    catalogo::Pacote p;
    p.executavel = "bin/host.exe";
    componente.plataformas["windows-x86_64"] = p;
    // The app folder is created up front, so the manifest can be written into it.
    fs::create_directories(ambiente.pasta_base / "Apps" / "assinador");
  }
  // Clears injected file faults, so a test that arms one cannot leak it into the next.
  ~MensagensNativas() override { plataforma::limpar_falhas(); }

  fs::path manifesto() const { return caminho_manifesto_nm(ambiente, "assinador"); }
  // Opens a second Registro on the same folder, with the extra true argument. Tests use it to seed
  // keys and values that the code under test then reads through registro.
  Registro semente() const { return Registro(t / "registro", true); }

  teste::PastaTemporaria t;
  Registro registro{t / "registro"};
  Ambiente ambiente;
  Configuracao configuracao;
  catalogo::App componente;
};

TEST_F(MensagensNativas, NomesDeChavesECaminhoDoManifesto) {
  EXPECT_EQ(chave_registro_nm(Navegador::Chrome), kChaveChrome);
  EXPECT_EQ(chave_registro_nm(Navegador::Edge), kChaveEdge);
  EXPECT_EQ(nome_do_navegador(Navegador::Chrome), "Chrome");
  EXPECT_EQ(nome_do_navegador(Navegador::Edge), "Edge");
  EXPECT_EQ(manifesto(), t / "base" / "Apps" / "assinador" / "io.lirno.assinador.json");
}

// origem_indisponivel never flags an app. A component is flagged when its list is absent, empty,
// or holds no known name; matching is case-sensitive, so "Assinador" does not count. One known
// name is enough to pass.
TEST_F(MensagensNativas, OrigemIndisponivel) {
  catalogo::App app = componente;
  app.tipo = catalogo::TipoApp::App;
  app.registro_nm.reset();
  EXPECT_FALSE(origem_indisponivel(configuracao.origens_nm, app)) << "an app is never checked";

  struct Caso {
    std::optional<std::vector<std::string>> origens;
    bool indisponivel;
  };
  const Caso casos[] = {
      {std::nullopt, true},
      {std::vector<std::string>{}, true},
      {std::vector<std::string>{"desconhecida", "Assinador"}, true},
      {std::vector<std::string>{"desconhecida", "outro"}, false},
      {std::vector<std::string>{"assinador"}, false},
  };
  for (const Caso& c : casos) {
    catalogo::App comp = componente;
    comp.registro_nm.reset();
    if (c.origens) comp.registro_nm = catalogo::RegistroNmCatalogo{*c.origens};
    EXPECT_EQ(origem_indisponivel(configuracao.origens_nm, comp), c.indisponivel)
        << ::testing::PrintToString(c.origens);
  }
}

TEST_F(MensagensNativas, ManifestoCompactoEmOrdemDeChaves) {
  EXPECT_EQ(
      montar_manifesto_nm({"chrome-extension://a/", "chrome-extension://b/"}, "Nome \"x\"\t\x01 é",
                          "C:\\Users\\Ana\\AppData\\Local\\Lirno\\Apps\\a\\x.exe"),
      "{\"allowed_origins\":[\"chrome-extension://a/\",\"chrome-extension://b/\"],"
      "\"description\":\"Nome \\\"x\\\"\\t\\u0001 é\","
      "\"name\":\"io.lirno.assinador\","
      "\"path\":\"C:\\\\Users\\\\Ana\\\\AppData\\\\Local\\\\Lirno\\\\Apps\\\\a\\\\x.exe\","
      "\"type\":\"stdio\"}");
  EXPECT_EQ(montar_manifesto_nm({}, "d", "/p"),
            "{\"allowed_origins\":[],\"description\":\"d\",\"name\":\"io.lirno.assinador\","
            "\"path\":\"/p\","
            "\"type\":\"stdio\"}");
}

TEST_F(MensagensNativas, RegistrarEscreveManifestoEChavesDosDoisNavegadores) {
  const fs::path versao = ambiente.pasta_base / "Apps" / "assinador" / "versoes" / "1.2.3";
  ASSERT_TRUE(registrar_nm(registro, configuracao, ambiente, componente, versao).ok());

  // Known origins only, in catalog order, repeats kept; the package's executable wins.
  const std::string esperado =
      "{\"allowed_origins\":[\"chrome-extension://abcdefgh/\",\"chrome-extension://ijklmnop/\","
      "\"chrome-extension://abcdefgh/\"],\"description\":\"Assinador \\\"Lirno\\\" – digital\","
      "\"name\":\"io.lirno.assinador\",\"path\":\"" +
      (versao / "bin" / "host.exe").string() + "\",\"type\":\"stdio\"}";
  EXPECT_EQ(teste::ler(manifesto()), esperado);

  Registro leitor(t / "registro");
  for (std::string_view chave : {kChaveChrome, kChaveEdge}) {
    auto v = leitor.ler_valor(Colmeia::HKCU, chave, "");
    ASSERT_TRUE(v.ok()) << chave;
    EXPECT_EQ(*v, ValorRegistro::sz(manifesto().string())) << chave;
  }
  // ler_registro_nm must read back the manifest path for every browser in kNavegadores.
  for (Navegador n : kNavegadores) EXPECT_EQ(ler_registro_nm(leitor, n), manifesto().string());
  EXPECT_TRUE(conferir_registro_nm(leitor, ambiente, componente).ok()) << "our own keys are fine";

  // Without a package executable the app's own is used; a rewrite replaces the manifest.
  componente.plataformas.clear();
  componente.registro_nm.reset();
  ASSERT_TRUE(registrar_nm(registro, configuracao, ambiente, componente, versao).ok());
  EXPECT_NE(teste::ler(manifesto()).find("\"allowed_origins\":[],"), std::string::npos);
  EXPECT_NE(teste::ler(manifesto()).find((versao / "geral" / "assinador.exe").string()),
            std::string::npos);
}

TEST_F(MensagensNativas, FalhaNoManifestoNaoTocaORegistro) {
  // An injected create-new-file failure on a path matching "assinador": its code surfaces at the
  // end of the Sistema error text, and neither the manifest nor any key is created.
  plataforma::injetar_falha(plataforma::OpArquivo::CriarNovo, 5, 1, "assinador");
  auto r = registrar_nm(registro, configuracao, ambiente, componente, t / "v");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_TRUE(r.erro().texto.ends_with("(os error 5)")) << r.erro().texto;
  EXPECT_FALSE(fs::exists(manifesto()));
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, kChaveChrome));
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, kChaveEdge));
}

TEST_F(MensagensNativas, FalhaNaChaveVoltaComoSistema) {
  teste::gravar(t / "arquivo", "não é pasta");
  // The registry folder is placed under a regular file, so key writes fail while the manifest,
  // written first, stays on disk.
  Registro quebrado(t / "arquivo" / "registro");
  auto r = registrar_nm(quebrado, configuracao, ambiente, componente, t / "v");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_TRUE(fs::exists(manifesto())) << "the manifest is written before the keys";
}

// A machine-level (HKLM) key for this host, in the native or the WOW6432Node view, makes the check
// fail with GerenciadoPelaTi. A key whose name merely starts the same, with "-outro" appended,
// does not.
TEST_F(MensagensNativas, RegistroDaMaquinaEGerenciadoPelaTi) {
  const std::string_view chaves[] = {
      "SOFTWARE\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador",
      "SOFTWARE\\WOW6432Node\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador",
      "SOFTWARE\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador",
      "SOFTWARE\\WOW6432Node\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador",
  };
  for (std::string_view chave : chaves) {
    Registro s = semente();
    ASSERT_TRUE(s.criar_chave(Colmeia::HKLM, chave).ok());
    auto r = conferir_registro_nm(registro, ambiente, componente);
    ASSERT_FALSE(r.ok()) << chave;
    EXPECT_EQ(r.erro(), Erro(TipoErro::GerenciadoPelaTi)) << chave;
    EXPECT_EQ(codigo_do_erro(r.erro()), "gerenciado-pela-ti");
    // The same key per user, or another host's machine key, is not a machine registration.
    ASSERT_TRUE(s.apagar_arvore(Colmeia::HKLM, chave).ok());
    // After the exact key is removed, only a differently named sibling remains, so the check must
    // pass again.
    ASSERT_TRUE(s.criar_chave(Colmeia::HKLM, std::string(chave) + "-outro").ok());
    EXPECT_TRUE(conferir_registro_nm(registro, ambiente, componente).ok()) << chave;
  }
  // An app that is not a component is never checked.
  Registro s = semente();
  ASSERT_TRUE(s.criar_chave(Colmeia::HKLM, chaves[0]).ok());
  catalogo::App app = componente;
  app.tipo = catalogo::TipoApp::App;
  EXPECT_TRUE(conferir_registro_nm(registro, ambiente, app).ok());
}

// The policy value blocks per-user hosts only as a DWORD 0. A string "0", a QWORD 0 and four zero
// bytes are all ignored, in either hive for either browser.
TEST_F(MensagensNativas, PoliticaQueBloqueiaHostsPorUsuario) {
  struct Lugar {
    Colmeia colmeia;
    std::string_view chave;
  };
  const Lugar lugares[] = {
      {Colmeia::HKLM, "SOFTWARE\\Policies\\Google\\Chrome"},
      {Colmeia::HKCU, "SOFTWARE\\Policies\\Google\\Chrome"},
      {Colmeia::HKLM, "SOFTWARE\\Policies\\Microsoft\\Edge"},
      {Colmeia::HKCU, "Software\\Policies\\Microsoft\\Edge"},
  };
  struct Valor {
    ValorRegistro valor;
    bool bloqueia;
  };
  const Valor valores[] = {
      {ValorRegistro::dword(0), true},
      {ValorRegistro::dword(1), false},
      {ValorRegistro::sz("0"), false},
      {ValorRegistro::qword(0), false},
      {ValorRegistro::binario(std::string(4, '\0')), false},
  };
  for (const Lugar& l : lugares)
    for (const Valor& v : valores) {
      Registro s = semente();
      ASSERT_TRUE(
          s.escrever_valor(l.colmeia, l.chave, "nativemessaginguserlevelhosts", v.valor).ok());
      auto r = conferir_registro_nm(registro, ambiente, componente);
      if (v.bloqueia) {
        ASSERT_FALSE(r.ok()) << l.chave;
        EXPECT_EQ(r.erro(), Erro(TipoErro::PoliticaBloqueia)) << l.chave;
      } else {
        EXPECT_TRUE(r.ok()) << l.chave;
      }
      // The whole Policies tree is removed after each pair, so the next combination starts clean.
      ASSERT_TRUE(s.apagar_arvore(l.colmeia, "SOFTWARE\\Policies").ok());
    }
  // A machine registration is found before a policy.
  Registro s = semente();
  ASSERT_TRUE(s.escrever_valor(Colmeia::HKCU, lugares[1].chave, "NativeMessagingUserLevelHosts",
                               ValorRegistro::dword(0))
                  .ok());
  ASSERT_TRUE(s.criar_chave(Colmeia::HKLM,
                            "SOFTWARE\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador")
                  .ok());
  EXPECT_EQ(conferir_registro_nm(registro, ambiente, componente).erro(),
            Erro(TipoErro::GerenciadoPelaTi));
}

// A hive that cannot be read is no proof that nothing is registered or forbidden there.
TEST_F(MensagensNativas, ColmeiaIlegivelFazAConferenciaFalhar) {
  const char* colmeias[] = {"HKLM.json", "HKCU.json"};
  for (const char* colmeia : colmeias) {
    const fs::path arquivo = t / "registro" / colmeia;
    // A truncated JSON hive file must fail the component check as Sistema, "registro corrompido",
    // and not be treated as empty.
    teste::gravar(arquivo, "{\"nome\":\"\",\"valores\":[");  // cut short
    auto r = conferir_registro_nm(registro, ambiente, componente);
    ASSERT_FALSE(r.ok()) << colmeia;
    EXPECT_EQ(r.erro().tipo, TipoErro::Sistema) << colmeia;
    EXPECT_NE(r.erro().texto.find("registro corrompido"), std::string::npos) << r.erro().texto;
    EXPECT_EQ(codigo_do_erro(r.erro()), "sistema");
    // An app is still never checked.
    catalogo::App app = componente;
    app.tipo = catalogo::TipoApp::App;
    EXPECT_TRUE(conferir_registro_nm(registro, ambiente, app).ok()) << colmeia;
    fs::remove(arquivo);
    // A named pipe replaces the hive file, so the read fails another way, reported with its os
    // error number.
    ASSERT_EQ(::mkfifo(arquivo.c_str(), 0600), 0);
    r = conferir_registro_nm(registro, ambiente, componente);
    ASSERT_FALSE(r.ok()) << colmeia;
    EXPECT_TRUE(r.erro().texto.ends_with("(os error 1920)")) << r.erro().texto;
    fs::remove(arquivo);
  }
  // Once both hive files are gone, nothing is registered or forbidden and the check passes.
  EXPECT_TRUE(conferir_registro_nm(registro, ambiente, componente).ok());
}

TEST_F(MensagensNativas, RegistroDeOutroManifestoEAlheio) {
  const std::string meu = manifesto().string();
  std::string outra_caixa = meu;
  for (char& c : outra_caixa) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Caso {
    std::optional<std::string> chrome;
    std::optional<std::string> edge;
    std::optional<Erro> erro;
  };
  // A key naming the same manifest in any letter case is ours. A foreign path fails with the
  // browser's name, and Chrome is reported first when both are foreign.
  const Caso casos[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {meu, meu, std::nullopt},
      {outra_caixa, std::nullopt, std::nullopt},
      {"/outro/io.lirno.assinador.json", meu, Erro(TipoErro::RegistroAlheio, "Chrome")},
      {meu, "/outro/io.lirno.assinador.json", Erro(TipoErro::RegistroAlheio, "Edge")},
      {"/a.json", "/b.json", Erro(TipoErro::RegistroAlheio, "Chrome")},
  };
  for (const Caso& c : casos) {
    for (std::string_view chave : {kChaveChrome, kChaveEdge})
      (void)registro.apagar_arvore(Colmeia::HKCU, chave);
    if (c.chrome) {
      ASSERT_TRUE(
          registro.escrever_valor(Colmeia::HKCU, kChaveChrome, "", ValorRegistro::sz(*c.chrome))
              .ok());
    }
    if (c.edge) {
      ASSERT_TRUE(
          registro.escrever_valor(Colmeia::HKCU, kChaveEdge, "", ValorRegistro::sz(*c.edge)).ok());
    }
    auto r = conferir_registro_nm(registro, ambiente, componente);
    if (c.erro) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.erro(), *c.erro);
      EXPECT_EQ(codigo_do_erro(r.erro()), "registro-alheio");
    } else {
      EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.erro().texto);
    }
  }
}

// Only a textual default value counts: a missing key, a key without a default and a DWORD default
// all read as nullopt. The check then treats them as nothing registered.
TEST_F(MensagensNativas, LeituraDaChaveSoAceitaTexto) {
  EXPECT_EQ(ler_registro_nm(registro, Navegador::Chrome), std::nullopt);
  ASSERT_TRUE(registro.criar_chave(Colmeia::HKCU, kChaveChrome).ok());
  EXPECT_EQ(ler_registro_nm(registro, Navegador::Chrome), std::nullopt)
      << "key without default value";
  ASSERT_TRUE(
      registro.escrever_valor(Colmeia::HKCU, kChaveChrome, "", ValorRegistro::dword(7)).ok());
  EXPECT_EQ(ler_registro_nm(registro, Navegador::Chrome), std::nullopt);
  EXPECT_TRUE(conferir_registro_nm(registro, ambiente, componente).ok());
}

// Removal matches the manifest path without regard to case. It deletes the Chrome key with its
// subkey, and leaves both the Edge key (which names another file) and the parent key.
TEST_F(MensagensNativas, RemocaoApagaSoAsChavesDesteManifesto) {
  ASSERT_TRUE(registrar_nm(registro, configuracao, ambiente, componente, t / "v").ok());
  ASSERT_TRUE(registro
                  .escrever_valor(Colmeia::HKCU, std::string(kChaveChrome) + "\\Sub", "x",
                                  ValorRegistro::sz("y"))
                  .ok());
  ASSERT_TRUE(
      registro.escrever_valor(Colmeia::HKCU, kChaveEdge, "", ValorRegistro::sz("/outro.json"))
          .ok());

  // Letter case aside, the same manifest.
  std::string outra_caixa = manifesto().string();
  for (char& c : outra_caixa) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(remover_registro_nm(registro, outra_caixa).ok());
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, kChaveChrome));
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, std::string(kChaveChrome) + "\\Sub"));
  EXPECT_EQ(ler_registro_nm(registro, Navegador::Edge), "/outro.json");
  EXPECT_TRUE(
      registro.chave_existe(Colmeia::HKCU, "Software\\Google\\Chrome\\NativeMessagingHosts"));

  // Nothing left that names it: still a success.
  EXPECT_TRUE(remover_registro_nm(registro, manifesto()).ok());
  auto r = apagar_registro_nm(registro, Navegador::Chrome);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_TRUE(r.erro().texto.ends_with("(os error 2)"));
}

}  // namespace
}  // namespace lirno::apps
