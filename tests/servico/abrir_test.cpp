// Tests: opening installed and adopted apps through the service, the integrity check, the
// return to the previous version after a failed first start, installer pages, links and
// folders.
#include <gtest/gtest.h>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/servico/cenario_operacoes_apps.hpp"

namespace lirno::servico::teste_operacoes {
namespace {

using plataforma::Colmeia;

// Registry key whose presence the tests read as the editor's file association being in place; a
// failure with no usable previous version must remove it.
constexpr const char* kAssociacao = "Software\\Classes\\Lirno.Editor.txt";
// Uninstall entry whose DisplayVersion must match the version the state records after a fallback
// or a disable.
constexpr const char* kEntrada =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno.Editor";

// Flips the lowest bit of the middle byte, so the file keeps its size but its SHA-256 no longer
// matches; for a 10-byte file, byte 5 changes.
void mudar_um_byte(const fs::path& arquivo) {
  std::string bytes = teste::ler(arquivo);
  bytes[bytes.size() / 2] ^= 1;
  teste::gravar(arquivo, bytes);
}

using Abrir = CenarioOperacoes;

// A fresh install starts not healthy; a successful start marks it healthy in the saved state and
// records no failure.
TEST_F(Abrir, PartidaMarcaSaudavelESalva) {
  instalar_editor("1.0.0", true);
  ASSERT_FALSE(estado_no_disco().instalados.at(kEditor).saudavel);

  auto r = servico().abrir(kEditor);

  ASSERT_EQ(resposta(r), "ok");
  // Exactly one running process of the 1.0.0 executable, so the open started it once.
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 1u);
  EXPECT_TRUE(estado_no_disco().instalados.at(kEditor).saudavel);
  EXPECT_TRUE(falhas().empty());
}

// Refusals start nothing and change nothing but the failure record.
TEST_F(Abrir, RecusasNaoIniciamNemMudamNada) {
  // Each case names a change made after a clean install, the id to open and the answer code
  // expected.
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    const char* id;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"um byte do executável mudado", [this] { mudar_um_byte(exe_editor("1.0.0")); }, kEditor,
       "integridade"},
      {"executável apagado", [this] { fs::remove(exe_editor("1.0.0")); }, kEditor, "integridade"},
      {"app desabilitado",
       [this] { mudar_registro(kEditor, [](auto& i) { i.desabilitado = true; }); }, kEditor,
       "desabilitado"},
      {"componente", [this] { instalado(kAssinador); }, kAssinador, "nao-abre"},
      {"sem registro", [this] { esquecer_apps(); }, kEditor, "app-desconhecido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Forget and reinstall on each pass, so damage done by one case never reaches the next.
    esquecer_apps();
    instalar_editor("1.0.0", true);
    c.preparar();
    // A view first, so that the migrations have brought the registrations in line with the
    // records before the snapshot.
    ASSERT_TRUE(servico().visao(false).ok());
    const teste::FotoDaInstalacao antes = foto_sem_falhas();

    // Both executables are checked afterwards, so a refusal that started the component instead
    // would also fail.
    auto r = servico().abrir(c.id);

    EXPECT_EQ(resposta(r), c.esperado);
    EXPECT_EQ(rodando(exe_editor("1.0.0")), 0u);
    EXPECT_EQ(rodando(exe_assinador()), 0u);
    const teste::FotoDaInstalacao depois = foto_sem_falhas();
    EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
    // The failure line holds only the part before the first space; for "integridade" find returns
    // npos and substr keeps the whole word.
    const std::string codigo = c.esperado.substr(0, c.esperado.find(' '));
    // Exactly one failure line per refusal, and it is the only change the snapshots ignore.
    EXPECT_EQ(falhas(),
              std::vector<std::string>{"op=abrir app=" + std::string(c.id) + " codigo=" + codigo});
  }
}

// The catalog's digest counts while the catalog lists the installed version; once it
// lists another one, the digest recorded at install counts.
TEST_F(Abrir, ResumoDoCatalogoOuDoRegistro) {
  // registro_errado spoils the digest in the install record, catalogo_errado the digest the
  // catalog publishes, and versao_no_catalogo chooses which version the catalog lists.
  struct Caso {
    const char* nome;
    bool registro_errado;
    bool catalogo_errado;
    const char* versao_no_catalogo;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"catálogo com a versão instalada e registro errado", true, false, "1.0.0", "ok"},
      {"catálogo com a versão instalada e resumo errado", false, true, "1.0.0", "integridade"},
      {"catálogo com outra versão e registro errado", true, false, "2.0.0", "integridade"},
      {"catálogo com outra versão e registro certo", false, true, "2.0.0", "ok"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    esquecer_apps();
    instalar_editor("1.0.0", true);
    // Sixty-four 'e' characters have the length of a hex SHA-256 but match no executable.
    if (c.registro_errado)
      mudar_registro(kEditor, [](auto& i) { i.sha256_executavel = std::string(64, 'e'); });
    publicar_editor(c.versao_no_catalogo, true, [&](teste::Json& cat) {
      if (c.catalogo_errado)
        cat["apps"][0]["plataformas"]["windows-x86_64"]["sha256_executavel"] = std::string(64, 'f');
    });

    auto r = servico().abrir(kEditor);

    EXPECT_EQ(resposta(r), c.esperado);
    // A process runs only when the open answered "ok"; otherwise none.
    EXPECT_EQ(rodando(exe_editor("1.0.0")), std::string(c.esperado) == "ok" ? 1u : 0u);
    // Stopping it keeps the next case's count starting from zero.
    encerrar(exe_editor("1.0.0"));
  }
}

// With 1.0.0 installed and healthy and 2.0.0 installed after it, the open answers "sistema" and
// the state falls back to 1.0.0.
TEST_F(Abrir, PrimeiraPartidaQueFalhaVoltaParaAAnterior) {
  instalar_editor("1.0.0", true);
  instalar_editor("2.0.0", false);
  // Taken before the open, so the fallback record can be compared with the digest of the version
  // it falls back to.
  const std::string sha_anterior = calcular_sha256(programa_que_roda());

  auto r = servico().abrir(kEditor);

  EXPECT_EQ(resposta(r), "sistema");
  EXPECT_EQ(rodando(exe_editor("2.0.0")), 0u);
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 0u) << "the previous version starts at the next open";
  const operacao::Instalado i = estado_no_disco().instalados.at(kEditor);
  EXPECT_EQ(i.versao, "1.0.0");
  EXPECT_EQ(i.sha256_executavel, sha_anterior);
  EXPECT_FALSE(i.anterior);
  EXPECT_TRUE(i.saudavel);
  EXPECT_FALSE(i.desabilitado);
  // The version file is compared byte for byte, so key order and spacing are part of what it must
  // hold.
  EXPECT_EQ(teste::ler(app(kEditor) / "atual.json"),
            "{\"versao\":\"1.0.0\",\"sha256_executavel\":\"" + sha_anterior + "\"}");
  EXPECT_EQ(registro().ler_valor(Colmeia::HKCU, kEntrada, "DisplayVersion")->texto, "1.0.0");
  EXPECT_TRUE(registro().chave_existe(Colmeia::HKCU, kAssociacao));
  // The shortcut must now start in the 1.0.0 folder, not the 2.0.0 one.
  auto atalho = teste::ler_com_lnkinfo(t.ambiente().pasta_atalhos / "Editor.lnk");
  ASSERT_TRUE(atalho);
  EXPECT_EQ((*atalho)["Working directory"], versao(kEditor, "1.0.0").string());
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=abrir app=editor codigo=sistema"});

  // The fallback only rewrote the records; this second open is the one that starts 1.0.0.
  EXPECT_EQ(resposta(servico().abrir(kEditor)), "ok");
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 1u);
}

TEST_F(Abrir, PrimeiraPartidaQueFalhaSemAnteriorUtilizavelDesabilita) {
  struct Caso {
    const char* nome;
    bool com_anterior;
    std::function<void()> estragar;
    // Minimum version the published catalog sets; only the last case raises it to 2.0.0, which
    // leaves the installed 1.0.0 below it.
    const char* minima_nova = "1.0.0";
  };
  const std::vector<Caso> casos = {
      {"nenhuma anterior", false, [] {}},
      {"pasta da anterior apagada", true, [this] { fs::remove_all(versao(kEditor, "1.0.0")); }},
      {"executável da anterior mudado", true, [this] { mudar_um_byte(exe_editor("1.0.0")); }},
      {"anterior abaixo do mínimo", true, [] {}, "2.0.0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    esquecer_apps();
    if (c.com_anterior) instalar_editor("1.0.0", true);
    publicar_editor("2.0.0", false,
                    [&](teste::Json& cat) { cat["apps"][0]["versao_minima"] = c.minima_nova; });
    instalado(kEditor);
    c.estragar();
    // Checked first so that its removal after the failed start is seen as a change.
    ASSERT_TRUE(registro().chave_existe(Colmeia::HKCU, kAssociacao));

    EXPECT_EQ(resposta(servico().abrir(kEditor)), "sistema");

    const operacao::Instalado i = estado_no_disco().instalados.at(kEditor);
    EXPECT_TRUE(i.desabilitado);
    EXPECT_FALSE(i.saudavel);
    // The failed version stays recorded and is only disabled, unlike the fallback test where the
    // record returns to 1.0.0.
    EXPECT_EQ(i.versao, "2.0.0");
    EXPECT_FALSE(registro().chave_existe(Colmeia::HKCU, kAssociacao));
    EXPECT_EQ(registro().ler_valor(Colmeia::HKCU, kEntrada, "DisplayVersion")->texto, "2.0.0");
    // The second open is refused as disabled and adds the second failure line.
    EXPECT_EQ(resposta(servico().abrir(kEditor)), "desabilitado");
    EXPECT_EQ(rodando(exe_editor("1.0.0")), 0u);
    EXPECT_EQ(falhas(), (std::vector<std::string>{"op=abrir app=editor codigo=sistema",
                                                  "op=abrir app=editor codigo=desabilitado"}));
  }
}

TEST_F(Abrir, PartidaQueFalhaDeAppSaudavelNaoMudaNada) {
  instalar_editor("1.0.0", true);
  instalar_editor("2.0.0", true);
  ASSERT_EQ(resposta(servico().abrir(kEditor)), "ok");
  // Stopped so that the later counts of zero show the failed open started nothing.
  encerrar(exe_editor("2.0.0"));
  const teste::FotoDaInstalacao antes = foto_sem_falhas();
  // One injected start failure for a path containing "editor.exe", with the count as the third
  // argument and the path fragment as the fourth.
  plataforma::injetar_falha_processo(plataforma::OpProcesso::Iniciar,
                                     plataforma::codigo::kArquivoNaoEncontrado, 1, "editor.exe");

  EXPECT_EQ(resposta(servico().abrir(kEditor)), "sistema");

  const teste::FotoDaInstalacao depois = foto_sem_falhas();
  // A failed start of an app already marked healthy leaves every record as it was, with no
  // fallback and no disable.
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
  EXPECT_EQ(estado_no_disco().instalados.at(kEditor).versao, "2.0.0");
  EXPECT_EQ(rodando(exe_editor("1.0.0")), 0u);
  EXPECT_EQ(rodando(exe_editor("2.0.0")), 0u);
}

// An app the launcher adopts is found through its configured entry, never the state.
class Adotado : public CenarioOperacoes {
 protected:
  // The adoptable entry is set before reiniciar so the restarted service sees it; the catalog
  // entry in "adotar" mode has no executable, key or platforms, only an installer page.
  Adotado() {
    pasta_ = base().parent_path() / "Velho App";
    t.configuracao().adotaveis["velho"] = AppAdotavel{pasta_, "bin/velho.exe"};
    t.reiniciar();
    publicar(Versoes{}, [](teste::Json& cat) {
      teste::Json a = teste::app_de_teste("velho", "Velho");
      a["modo"] = "adotar";
      a["executavel"] = "";
      a["chave_publica"] = "";
      a["plataformas"] = teste::Json::object();
      a["instalador_url"] = std::string("https://") + teste::kDominio + "/velho/baixar";
      cat["apps"].push_back(a);
    });
  }
  fs::path exe() { return pasta_ / "bin" / "velho.exe"; }
  fs::path pasta_;
};

TEST_F(Adotado, AbreOExecutavelConfiguradoSemTocarNoEstado) {
  const teste::FotoDaInstalacao antes = foto_sem_falhas();
  EXPECT_EQ(resposta(servico().abrir("velho")), "nao-instalado");
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=abrir app=velho codigo=nao-instalado"});

  // Putting the helper program at the configured relative path is enough for the next open to
  // succeed.
  fs::create_directories(exe().parent_path());
  fs::copy_file(LIRNO_AJUDANTE_PROCESSO, exe());
  // Mode 0755 makes the copy executable where permissions apply.
  fs::permissions(exe(), fs::perms(0755));
  EXPECT_EQ(resposta(servico().abrir("velho")), "ok");
  EXPECT_EQ(rodando(exe()), 1u);
  const teste::FotoDaInstalacao depois = foto_sem_falhas();
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
}

TEST_F(Adotado, PaginaDoInstalador) {
  gravar_aberturas();
  struct Caso {
    const char* id;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"velho", "ok"},
      {kEditor, "nao-instala-pelo-launcher"},
      {"nada", "app-desconhecido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(resposta(servico().abrir_instalador(c.id)), c.esperado);
  }
  // Only the adopted app's page was opened; the two refusals opened nothing and each left a
  // failure line.
  EXPECT_EQ(abertos(1),
            std::vector<std::string>{std::string("https://") + teste::kDominio + "/velho/baixar"});
  EXPECT_EQ(falhas(), (std::vector<std::string>{
                          "op=abrir-instalador app=editor codigo=nao-instala-pelo-launcher",
                          "op=abrir-instalador app=nada codigo=app-desconhecido"}));
}

TEST_F(Adotado, PastaDoAppAdotadoEDoInstalado) {
  gravar_aberturas();
  instalado(kEditor);
  // An adopted app's folder counts only once it exists on disk.
  EXPECT_EQ(resposta(servico().mostrar_pasta("velho")), "app-desconhecido")
      << "its install folder does not exist yet";
  fs::create_directories(pasta_);
  EXPECT_EQ(resposta(servico().mostrar_pasta("velho")), "ok");
  EXPECT_EQ(resposta(servico().mostrar_pasta(kEditor)), "ok");
  EXPECT_EQ(abertos(2),
            (std::vector<std::string>{pasta_.string(), versao(kEditor, "1.0.0").string()}));

  // A component answers like an unknown app here, and so does an installed app whose version
  // folder was removed.
  EXPECT_EQ(resposta(servico().mostrar_pasta(kAssinador)), "app-desconhecido");
  fs::remove_all(versao(kEditor, "1.0.0"));
  EXPECT_EQ(resposta(servico().mostrar_pasta(kEditor)), "app-desconhecido");
  EXPECT_TRUE(falhas().empty()) << "showing a folder records no failure";
  // The refusals opened nothing beyond the two folders already shown.
  EXPECT_EQ(abertos(2).size(), 2u);
}

using Links = CenarioOperacoes;

TEST_F(Links, VerEAbrirResolvemOLinkAqui) {
  const std::string site = std::string("https://") + teste::kDominio + "/editor";
  publicar(Versoes{}, [](teste::Json& cat) {
    // The link is written with an explicit :443 port; the expected link below has none, so the
    // default port is dropped when the link is resolved.
    cat["apps"][0]["apresentacao"]["links"]["novidades"] =
        std::string("https://") + teste::kDominio + ":443/editor/novidades?de=1.0.0#topo";
  });
  gravar_aberturas();
  struct Caso {
    const char* id;
    const char* qual;
    std::string esperado;  // the answer's code, or the host and the link
  };
  // "Site" differs from "site" only by case and is refused, so link names are matched exactly.
  const std::vector<Caso> casos = {
      {kEditor, "site", std::string(teste::kDominio) + " " + site},
      {kEditor, "novidades",
       std::string(teste::kDominio) + " https://" + teste::kDominio +
           "/editor/novidades?de=1.0.0#topo"},
      {kEditor, "Site", "app-desconhecido"},
      {kEditor, "extensao", "app-desconhecido"},
      {kAssinador, "site", "app-desconhecido"},
      {"nada", "site", "app-desconhecido"},
  };
  std::vector<std::string> esperados_abertos;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.id) + " " + c.qual);
    auto visto = servico().ver_link(c.id, c.qual);
    // A resolved link reads as "host link"; a refusal reads as its answer code.
    EXPECT_EQ(visto.ok() ? visto->first + " " + visto->second : resposta(visto), c.esperado);
    auto aberto = servico().abrir_link(c.id, c.qual);
    // Viewing and opening must agree on every case, and a refused open gives the same code as the
    // refused view.
    EXPECT_EQ(aberto.ok(), visto.ok());
    if (!aberto.ok()) {
      EXPECT_EQ(resposta(aberto), c.esperado);
    }
    // Only links that resolved are expected among the openings, in case order.
    if (visto.ok()) esperados_abertos.push_back(visto->second);
  }
  EXPECT_EQ(abertos(esperados_abertos.size()), esperados_abertos);
  // Even the refusals above add no failure line.
  EXPECT_TRUE(falhas().empty()) << "links record no failure";
}

}  // namespace
}  // namespace lirno::servico::teste_operacoes
