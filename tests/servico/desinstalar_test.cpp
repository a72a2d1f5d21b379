// Tests: uninstalling one app with the components only it required, and removing every app,
// through the service.
#include <gtest/gtest.h>

#include "plataforma/codigos_windows.hpp"
#include "plataforma/remocao_de_pasta.hpp"
#include "tests/servico/cenario_operacoes_apps.hpp"

namespace lirno::servico::teste_operacoes {
namespace {

using plataforma::Colmeia;
using Motivos = std::map<std::string, std::set<std::string>>;

constexpr const char* kLeitor = "leitor";
// Browser host key that the assinador's install leaves behind; its presence is the "nm assinador"
// trace.
constexpr const char* kEntradaEditor =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno.Editor";
constexpr const char* kNmChrome =
    "Software\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador";

// Fixture for the uninstall tests. On top of CenarioOperacoes it publishes a third app, and it
// gives helpers that install a set of apps with given reasons and compare what stays on disk and
// in the registry with what those apps should leave.
class Desinstalar : public CenarioOperacoes {
 protected:
  Desinstalar() {
    // The executables really run, so that a test can put a folder in use. A third app,
    // "leitor", may require the component too.
    Versoes v;
    v.exe_editor = programa_que_roda();
    v.exe_assinador = programa_que_roda();
    // The leitor package is signed and served so that the published catalog can point at it. Its
    // registro becomes the windows-x86_64 entry of the catalog app appended below.
    const teste::PacoteTeste leitor =
        teste::pacote_assinado(kLeitor, "1.0.0", {{"leitor.exe", "MZ leitor"}}, "leitor.exe");
    teste::servir_pacote(t.servidor(), leitor);
    publicar(v, [&](teste::Json& cat) {
      teste::Json a = teste::app_de_teste(kLeitor, "Leitor");
      a["versao"] = "1.0.0";
      a["plataformas"]["windows-x86_64"] = leitor.registro;
      cat["apps"].push_back(a);
    });
  }
  // Installs each id with its reasons in the map's key order, which for these ids is assinador,
  // editor, leitor.
  void instalar_todos(const Motivos& motivos) {
    for (const auto& [id, m] : motivos) instalar_com(id, m);
  }
  // What is left on disk and in the registry of each app.
  std::set<std::string> rastros() {
    std::set<std::string> r;
    for (const char* id : {kEditor, kAssinador, kLeitor})
      if (fs::exists(fs::symlink_status(app(id)))) r.insert(std::string("pasta ") + id);
    if (fs::exists(t.ambiente().pasta_atalhos / "Editor.lnk")) r.insert("atalho editor");
    if (registro().chave_existe(Colmeia::HKCU, kEntradaEditor)) r.insert("entrada editor");
    if (registro().chave_existe(Colmeia::HKCU, "Software\\Classes\\Lirno.Editor.txt"))
      r.insert("associacao editor");
    if (registro().chave_existe(Colmeia::HKCU, kNmChrome)) r.insert("nm assinador");
    return r;
  }
  // The expected traces of a set of records: a folder for each id, plus the shortcut, Uninstall
  // entry and association for the editor, and the browser host for the assinador. Reasons are
  // ignored, so {assinador: {requer:outro}} gives {"pasta assinador", "nm assinador"}.
  static std::set<std::string> rastros_de(const Motivos& instalados) {
    std::set<std::string> r;
    for (const auto& [id, _] : instalados) {
      r.insert("pasta " + id);
      if (id == kEditor)
        for (const char* rastro : {"atalho editor", "entrada editor", "associacao editor"})
          r.insert(rastro);
      if (id == kAssinador) r.insert("nm assinador");
    }
    return r;
  }
};

// A table of single uninstalls. Each case installs its apps, prepares the scene, uninstalls one
// id, then checks the answer, the reasons left on disk and the traces those reasons imply.
TEST_F(Desinstalar, MotivosComponentesEPastasEmUso) {
  const fs::path fora = base() / "em-outro-lugar";
  struct Caso {
    const char* nome;
    Motivos antes;
    std::function<void()> preparar;
    const char* id;
    std::string esperado;
    Motivos depois = {};  // unused when the answer is a refusal: then nothing may change
  };
  const std::vector<Caso> casos = {
      {"sem registro: a entrada que sobrou sai",
       {},
       [this] {
         // Only an Uninstall entry is written, with no record behind it. The answer is
         // app-desconhecido, yet the expected traces are empty, so the stray entry must go.
         ASSERT_TRUE(registro()
                         .escrever_valor(Colmeia::HKCU, kEntradaEditor, "DisplayName",
                                         plataforma::ValorRegistro::sz("Editor"))
                         .ok());
       },
       kEditor,
       "app-desconhecido",
       {}},
      {"id de outro app a menos de maiúsculas: nada dele sai",
       {{kEditor, {"direto"}}},
       [] {},
       "EDITOR",
       "app-desconhecido",
       {{kEditor, {"direto"}}}},
      {"app em uso",
       {{kEditor, {"direto"}}},
       [this] { iniciar_fora(exe_editor("1.0.0")); },
       kEditor,
       "em-uso"},
      {"app e o componente só dele",
       {{kEditor, {"direto"}}, {kAssinador, {"requer:editor"}}},
       [] {},
       kEditor,
       "ok",
       {}},
      {"componente só dele em uso",
       {{kEditor, {"direto"}}, {kAssinador, {"requer:editor"}}},
       [this] { iniciar_fora(exe_assinador()); },
       kEditor,
       "em-uso"},
      {"componente também pedido pelo usuário",
       {{kEditor, {"direto"}}, {kAssinador, {"direto", "requer:editor"}}},
       [] {},
       kEditor,
       "ok",
       {{kAssinador, {"direto"}}}},
      {"componente pedido e ainda requerido só perde o direto",
       {{kEditor, {"direto"}}, {kAssinador, {"direto", "requer:editor"}}},
       [] {},
       kAssinador,
       "ok",
       {{kEditor, {"direto"}}, {kAssinador, {"requer:editor"}}}},
      {"componente de dois apps fica com o outro",
       {{kEditor, {"direto"}}, {kAssinador, {"requer:editor", "requer:outro"}}},
       [] {},
       kEditor,
       "ok",
       {{kAssinador, {"requer:outro"}}}},
      {"registro sem motivo algum sai", {{kAssinador, {}}}, [] {}, kAssinador, "ok", {}},
      {"pasta do app que é um link: sai o link, o alvo fica",
       {{kEditor, {"direto"}}},
       [&, this] {
         // The editor's folder is moved to fora and a directory link is put in its place. The
         // checks after the loop show that the uninstall removed only the link and left the target
         // whole.
         fs::rename(app(kEditor), fora);
         fs::create_directory_symlink(fora, app(kEditor));
       },
       kEditor,
       "ok",
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    esquecer_apps();
    fs::remove_all(fora);
    instalar_todos(c.antes);
    c.preparar();
    // The snapshot is taken after preparar, so a refusal is compared with the prepared scene,
    // including planted entries and running processes.
    const teste::FotoDaInstalacao antes = foto_sem_falhas();

    auto r = servico().desinstalar(c.id);

    EXPECT_EQ(resposta(r), c.esperado);
    // An em-uso refusal must leave the installation identical to the snapshot and log exactly one
    // failure line naming the operation, the requested id and the code. In that case the depois
    // field is not consulted.
    if (c.esperado == "em-uso") {
      const teste::FotoDaInstalacao depois = foto_sem_falhas();
      EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
      EXPECT_EQ(falhas(), std::vector<std::string>{"op=desinstalar app=" + std::string(c.id) +
                                                   " codigo=em-uso"});
      continue;
    }
    EXPECT_EQ(motivos_no_disco(), c.depois);
    EXPECT_EQ(rastros(), rastros_de(c.depois));
    // Only a successful answer is checked for an empty failure log and a valido status. The
    // app-desconhecido cases still had their reasons and traces checked above.
    if (r.ok()) {
      EXPECT_TRUE(falhas().empty());
      EXPECT_EQ(r->status, "valido");
    }
  }
  // The last case's target, behind the removed link, is whole.
  EXPECT_TRUE(fs::exists(fora / "versoes" / "1.0.0" / "editor.exe"));
  EXPECT_TRUE(fs::exists(fora / "atual.json"));
}

// Two apps require the same component. Uninstalling the editor drops only the requer:editor
// reason; uninstalling the leitor then takes the component too, since no reason remains.
TEST_F(Desinstalar, DoisAppsComOMesmoComponente) {
  instalar_todos({{kEditor, {"direto"}},
                  {kLeitor, {"direto"}},
                  {kAssinador, {"requer:editor", "requer:leitor"}}});

  ASSERT_EQ(resposta(servico().desinstalar(kEditor)), "ok");
  EXPECT_EQ(motivos_no_disco(), (Motivos{{kLeitor, {"direto"}}, {kAssinador, {"requer:leitor"}}}));
  EXPECT_EQ(rastros(), (std::set<std::string>{"pasta assinador", "nm assinador", "pasta leitor"}));

  ASSERT_EQ(resposta(servico().desinstalar(kLeitor)), "ok");
  EXPECT_EQ(motivos_no_disco(), Motivos{});
  EXPECT_EQ(rastros(), std::set<std::string>{});
  // The leitor's shortcut is not among the rastros checks, so its removal is checked here.
  EXPECT_FALSE(fs::exists(t.ambiente().pasta_atalhos / "Leitor.lnk"));
}

// A removal that fails after others succeeded: the state no longer lists what is gone, and
// a later uninstall of the rest completes.
TEST_F(Desinstalar, FalhaNoMeioGuardaOQueJaSaiu) {
  instalar_todos({{kEditor, {"direto"}}, {kAssinador, {"requer:editor"}}});
  // The expectations below show that the editor is already gone when the injected access-denied
  // error on a registry tree deletion stops the component's removal. The answer reported is
  // arquivo-em-uso.
  plataforma::injetar_falha_registro(plataforma::OpRegistro::ApagarArvore,
                                     plataforma::codigo::kAcessoNegado, 1, "Edge");

  EXPECT_EQ(resposta(servico().desinstalar(kEditor)), "arquivo-em-uso");

  // The component's record survives with no reasons, so it no longer names the removed editor, and
  // only its folder remains.
  EXPECT_EQ(motivos_no_disco(), (Motivos{{kAssinador, {}}}));
  EXPECT_EQ(rastros(), std::set<std::string>{"pasta assinador"});
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=desinstalar app=editor codigo=arquivo-em-uso"});
  auto visao = servico().visao(false);
  ASSERT_TRUE(visao.ok());
  // The editor has no record, so any row the view still shows for it must not offer to open it.
  for (const Linha& l : visao->linhas) {
    if (l.id == kEditor) {
      EXPECT_FALSE(l.pode_abrir) << "the page no longer offers to open it";
    }
  }

  EXPECT_EQ(resposta(servico().desinstalar(kAssinador)), "ok");
  EXPECT_EQ(motivos_no_disco(), Motivos{});
  EXPECT_EQ(rastros(), std::set<std::string>{});
}

// When the first removal fails, nothing was removed whole: the state file stays as it was.
TEST_F(Desinstalar, FalhaNoPrimeiroNaoSalvaNada) {
  instalar_todos({{kEditor, {"direto"}}, {kAssinador, {"requer:editor"}}});
  const std::string estado_antes = t.ler_estado("estado.json");
  // The injected failure hits an entry named editor.exe during the first removal. The state file
  // must then match byte for byte, and both apps' files remain.
  plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, plataforma::codigo::kEmUso, 1,
                                    "editor.exe");

  EXPECT_EQ(resposta(servico().desinstalar(kEditor)), "arquivo-em-uso");

  EXPECT_EQ(t.ler_estado("estado.json"), estado_antes);
  EXPECT_TRUE(fs::exists(app(kAssinador)));
  EXPECT_TRUE(fs::exists(versao(kEditor, "1.0.0") / "editor.exe"));
}

using RemoverTodos = Desinstalar;

TEST_F(RemoverTodos, AppEmUsoNadaSaiDepoisTudoSai) {
  // The component has a direct reason as well as requer:editor, and the running editor executable
  // makes the whole removal refuse.
  instalar_todos({{kEditor, {"direto"}}, {kAssinador, {"requer:editor", "direto"}}});
  iniciar_fora(exe_editor("1.0.0"));
  const teste::FotoDaInstalacao antes = foto_sem_falhas();

  EXPECT_EQ(resposta(servico().remover_todos()), "em-uso");
  const teste::FotoDaInstalacao depois = foto_sem_falhas();
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
  // A removal of every app names no app in its failure line.
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=remover-todos app= codigo=em-uso"});

  encerrar(exe_editor("1.0.0"));
  auto r = servico().remover_todos();
  ASSERT_EQ(resposta(r), "ok");
  // Success is read from the saved state's text, where the instalados object is empty. The Apps
  // folder must have no entries, and every row of the returned view must be not installed.
  EXPECT_NE(t.ler_estado("estado.json").find("\"instalados\": {}"), std::string::npos);
  EXPECT_EQ(rastros(), std::set<std::string>{});
  EXPECT_TRUE(fs::is_empty(base() / "Apps"));
  for (const Linha& l : r->linhas) EXPECT_FALSE(l.instalada) << l.id;
}

TEST_F(RemoverTodos, FalhaNoMeioGuardaOQueJaSaiu) {
  instalar_todos({{kEditor, {"direto"}}, {kAssinador, {"direto"}}});
  // Ascending order: the component goes first, then the editor's folder refuses.
  plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, plataforma::codigo::kEmUso, 1,
                                    "editor.exe");

  EXPECT_EQ(resposta(servico().remover_todos()), "arquivo-em-uso");

  // The component was removed before the editor's refusal, so the saved state keeps only the
  // editor's record, and the component's folder and browser host are gone.
  EXPECT_EQ(motivos_no_disco(), (Motivos{{kEditor, {"direto"}}}));
  EXPECT_FALSE(fs::exists(app(kAssinador)));
  EXPECT_FALSE(registro().chave_existe(Colmeia::HKCU, kNmChrome));
  EXPECT_TRUE(fs::exists(versao(kEditor, "1.0.0") / "editor.exe"));
  EXPECT_EQ(falhas(), std::vector<std::string>{"op=remover-todos app= codigo=arquivo-em-uso"});

  // A second removal of every app finishes what the first one left.
  ASSERT_EQ(resposta(servico().remover_todos()), "ok");
  EXPECT_EQ(motivos_no_disco(), Motivos{});
  EXPECT_EQ(rastros(), std::set<std::string>{});
}

}  // namespace
}  // namespace lirno::servico::teste_operacoes
