// Tests: installing an app version all or nothing, its refusals, and updating an app.
#include <gtest/gtest.h>

#include "nucleo/apps/pacote.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/catalogo/minisign.hpp"
#include "plataforma/codigos_windows.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::apps::teste_instalacao {
namespace {

using plataforma::OpArquivo;
using plataforma::OpRegistro;
namespace codigo = plataforma::codigo;

using Instalacao = CenarioInstalacao;

// Selects the setup for each failure row: PrimeiraInstalacao starts from an empty profile, while
// Atualizacao first installs the row's app and then publishes 1.1.0 for both apps, so the install
// that fails is an update.
enum class Momento { PrimeiraInstalacao, Atualizacao };

// Describes one failure row: nome labels the trace, id is the app that gets installed, and injetar
// arms the platform fault or faults before the install runs.
struct PontoDeFalha {
  const char* nome;
  const char* id;
  std::function<void()> injetar;
  // Whether the install reaches the state save despite the fault (best-effort steps): the
  // save is then made to fail too, so that the undo must clear what the step left.
  bool segue = false;
};

// Makes the state save fail by injecting one disk-full failure on a file write whose path matches
// "estado.tmp". The rows that need the undo to run after a best-effort step reuse this.
void falhar_ao_salvar() {
  plataforma::injetar_falha(OpArquivo::Escrever, codigo::kDiscoCheio, 1, "estado.tmp");
}

// Built once as a function-local static and shared by both Momento passes. Each row aims at one
// install step by matching an operation with a path or key fragment.
const std::vector<PontoDeFalha>& pontos_de_falha() {
  static const std::vector<PontoDeFalha> pontos = {
      {"pasta versoes", kEditor,
       [] {
         // Access denied while creating the "versoes" folder, which is the first step that touches
         // disk for the app.
         plataforma::injetar_falha(OpArquivo::CriarPasta, codigo::kAcessoNegado, 1, "versoes");
       }},
      {"renomear o preparo", kEditor,
       [] { plataforma::injetar_falha(OpArquivo::Renomear, codigo::kDiscoCheio, 1, "versoes"); }},
      {"atual.json", kEditor,
       [] { plataforma::injetar_falha(OpArquivo::Escrever, codigo::kDiscoCheio, 1, "atual.tmp"); }},
      {"manifesto do host", kAssinador,
       [] {
         // Disk-full while the component's manifest temporary file is written, before any browser
         // key exists.
         plataforma::injetar_falha(OpArquivo::Escrever, codigo::kDiscoCheio, 1,
                                   "io.lirno.assinador.tmp");
       }},
      // Chrome's key is written, Edge's fails: the undo must take Chrome's away again.
      {"registro do host", kAssinador,
       [] {
         plataforma::injetar_falha_registro(OpRegistro::EscreverValor, codigo::kAcessoNegado, 1,
                                            "Edge\\NativeMessagingHosts");
       }},
      {"atalho", kEditor,
       [] { plataforma::injetar_falha(OpArquivo::Escrever, codigo::kAcessoNegado, 1, ".lnk"); }},
      // The fifth value fails: the entry is left half written.
      {"entrada de desinstalação", kEditor,
       [] {
         plataforma::injetar_falha_registro(OpRegistro::EscreverValor, codigo::kAcessoNegado, 1,
                                            "\\InstallLocation");
         // The failed entry alone would not stop the install, so the state save is failed as well.
         // segue on this row raises the expected count of consumed faults to 2.
         falhar_ao_salvar();
       },
       true},
      {"associações", kEditor,
       [] {
         // This fault hits the associations under Capabilities. As with the uninstall entry, it is
         // paired with a failed save so that the undo has associations to remove.
         plataforma::injetar_falha_registro(OpRegistro::EscreverValor, codigo::kAcessoNegado, 1,
                                            "Capabilities\\ApplicationName");
         falhar_ao_salvar();
       },
       true},
      {"salvar o estado do app", kEditor, falhar_ao_salvar},
      {"salvar o estado do componente", kAssinador, falhar_ao_salvar},
  };
  return pontos;
}

// Every failure point, on a first install and on an update: afterwards everything is as it
// was before the call (the app's empty folders of a first install aside), the state in
// memory matches the file, and nothing is left in "Preparo".
TEST(InstalacaoTudoOuNada, CadaFalhaDesfazTudo) {
  // A fake clock stays in place for every row of both passes.
  teste::TempoFalso tempo;
  for (const Momento caso : {Momento::PrimeiraInstalacao, Momento::Atualizacao}) {
    for (const PontoDeFalha& p : pontos_de_falha()) {
      SCOPED_TRACE(std::string(p.nome) +
                   (caso == Momento::Atualizacao ? " (atualização)" : " (primeira instalação)"));
      Perfil perfil;  // a fresh profile for each row
      // An update row: the app is installed at 1.0.0, then a newer version is published for both
      // apps.
      if (caso == Momento::Atualizacao) {
        perfil.instalado(p.id);
        Versoes v;
        v.editor = v.assinador = "1.1.0";
        perfil.publicar(v);
      }
      // The snapshot is taken before the context exists, so the comparison below covers files and
      // registry as the install would find them.
      const teste::FotoDaInstalacao antes = perfil.foto();
      auto ctx = perfil.contexto();
      // This copy of the in-memory state is kept so the test can check that the undo also restores
      // ctx.estado, not just the disk.
      const operacao::Estado estado_antes = ctx.estado;
      // Faults left over from setup are cleared first, so the consumed-fault count reflects only
      // this row's injection.
      plataforma::limpar_falhas();
      plataforma::limpar_falhas_registro();
      p.injetar();

      auto r = perfil.instalar(ctx, p.id);

      ASSERT_FALSE(r.ok()) << "the fault did not stop the install";
      // The check uses at least, not exactly: rows with segue must have hit both the step and the
      // save (2), and the others just their one fault.
      EXPECT_GE(plataforma::falhas_consumidas() + plataforma::falhas_registro_consumidas(),
                p.segue ? 2u : 1u)
          << "the fault must have hit";
      // Cleared before the after-snapshot, so an armed fault that was never hit cannot break the
      // reads made by foto().
      plataforma::limpar_falhas();
      plataforma::limpar_falhas_registro();
      // Only the app folder and its "versoes" subfolder may remain, and only when empty, since
      // sem_pastas_vazias drops just those. Any other difference fails the row.
      const std::vector<std::string> permitidas = {"base/Apps/" + std::string(p.id),
                                                   "base/Apps/" + std::string(p.id) + "/versoes"};
      const teste::FotoDaInstalacao depois = teste::sem_pastas_vazias(perfil.foto(), permitidas);
      EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
      EXPECT_EQ(ctx.estado, estado_antes);
      EXPECT_TRUE(perfil.em_preparo().empty());
    }
  }
}

// The hash expected in atual.json and in the record is the SHA-256 of the text the scenario serves
// as editor.exe 1.0.0. The JSON is compact, with version first.
TEST_F(Instalacao, PrimeiraInstalacaoDoApp) {
  auto ctx = contexto();
  ASSERT_TRUE(instalar(ctx, kEditor, {"direto"}).ok());

  const std::string sha_exe = calcular_sha256("MZ editor 1.0.0");
  EXPECT_EQ(teste::ler(app(kEditor) / "atual.json"),
            "{\"versao\":\"1.0.0\",\"sha256_executavel\":\"" + sha_exe + "\"}");
  operacao::Instalado esperado;
  esperado.versao = "1.0.0";
  esperado.sha256_executavel = sha_exe;
  esperado.executavel = "editor.exe";
  esperado.abre = true;
  esperado.registro_nm = false;
  esperado.nome = "Editor";
  esperado.motivos = {"direto"};
  // A freshly installed app is recorded as not healthy, whereas the component in the next test is
  // recorded as healthy.
  esperado.saudavel = false;
  esperado.desabilitado = false;
  ASSERT_EQ(ctx.estado.instalados.count(kEditor), 1u);
  EXPECT_EQ(ctx.estado.instalados.at(kEditor), esperado);
  // The saved state must equal the in-memory record field for field.
  EXPECT_EQ(estado_no_disco().instalados.at(kEditor), esperado);

  EXPECT_EQ(teste::ler(versao(kEditor, "1.0.0") / "dados" / "leia.txt"), "leia 1.0.0");
  EXPECT_TRUE(em_preparo().empty());
  // Reads the shortcut's fields through the lnkinfo helper. The working directory must be the
  // version folder itself.
  auto campos = teste::ler_com_lnkinfo(t.ambiente().pasta_atalhos / "Editor.lnk");
  ASSERT_TRUE(campos);
  EXPECT_EQ((*campos)["Command line arguments"], "--abrir editor");
  EXPECT_EQ((*campos)["Working directory"], versao(kEditor, "1.0.0").string());
  const plataforma::Registro r = registro();
  const std::string entrada =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno.Editor";
  // The uninstall entry lives under HKCU, with the version and the version folder as its install
  // location.
  EXPECT_EQ(r.ler_valor(plataforma::Colmeia::HKCU, entrada, "DisplayVersion")->texto, "1.0.0");
  EXPECT_EQ(r.ler_valor(plataforma::Colmeia::HKCU, entrada, "InstallLocation")->texto,
            versao(kEditor, "1.0.0").string());
  EXPECT_TRUE(r.chave_existe(plataforma::Colmeia::HKCU, "Software\\Classes\\Lirno.Editor.txt"));
}

// The component takes its executable path from the package (bin/assinador.exe), gets no shortcut,
// and is registered for native messaging. Both browsers' keys carry the manifest path as their
// default value (empty name).
TEST_F(Instalacao, PrimeiraInstalacaoDoComponente) {
  auto ctx = contexto();
  ASSERT_TRUE(instalar(ctx, kAssinador, {"requer:editor"}).ok());
  const operacao::Instalado& i = ctx.estado.instalados.at(kAssinador);
  EXPECT_EQ(i.executavel, "bin/assinador.exe");
  EXPECT_FALSE(i.abre);
  EXPECT_TRUE(i.registro_nm);
  EXPECT_TRUE(i.saudavel);
  EXPECT_EQ(i.motivos, std::set<std::string>{"requer:editor"});
  const fs::path manifesto = app(kAssinador) / "io.lirno.assinador.json";
  // The manifest must point into the version's bin folder, which is where the package executable
  // lives.
  EXPECT_NE(teste::ler(manifesto).find((versao(kAssinador, "1.0.0") / "bin").string()),
            std::string::npos);
  for (const char* chave : {"Software\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador",
                            "Software\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador"})
    EXPECT_EQ(registro().ler_valor(plataforma::Colmeia::HKCU, chave, "")->texto,
              manifesto.string());
  EXPECT_FALSE(fs::exists(t.ambiente().pasta_atalhos / "Assinador.lnk"));
}

TEST_F(Instalacao, AtualizacaoGuardaAnteriorEMotivosEReescreveOAtalho) {
  instalado(kEditor);
  {
    auto ctx = contexto();
    ctx.estado.instalados.at(kEditor).motivos = {"direto", "requer:outro"};
    // Saved to disk so that the contexts created in the loop below start from both reasons. The
    // test then checks that the updates carry these reasons over.
    ASSERT_TRUE(operacao::salvar_estado(pasta_estado(), ctx.estado).ok());
  }
  const std::string sha_100 = calcular_sha256("MZ editor 1.0.0");
  // Two updates in a row, 1.0.0 to 1.1.0 and then to 1.2.0, each with a fresh context.
  for (const char* v : {"1.1.0", "1.2.0"}) {
    Versoes nova;
    nova.editor = v;
    publicar(nova);
    auto ctx = contexto();
    auto r = atualizar_app(ctx, kEditor);
    ASSERT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
  }
  const operacao::Instalado i = estado_no_disco().instalados.at(kEditor);
  EXPECT_EQ(i.versao, "1.2.0");
  // The previous record's own previous version is dropped.
  ASSERT_TRUE(i.anterior);
  EXPECT_EQ(*i.anterior,
            (operacao::AnteriorInstalada{"1.1.0", calcular_sha256("MZ editor 1.1.0")}));
  EXPECT_EQ(i.motivos, (std::set<std::string>{"direto", "requer:outro"}));
  EXPECT_EQ(teste::ler(app(kEditor) / "atual.json"),
            "{\"versao\":\"1.2.0\",\"sha256_executavel\":\"" + calcular_sha256("MZ editor 1.2.0") +
                "\"}");
  // An app's old versions wait for its next start to be cleaned.
  EXPECT_TRUE(fs::exists(versao(kEditor, "1.0.0")));
  // This confirms the recorded hash really changed with the version.
  EXPECT_NE(sha_100, i.sha256_executavel);
  auto campos = teste::ler_com_lnkinfo(t.ambiente().pasta_atalhos / "Editor.lnk");
  ASSERT_TRUE(campos);
  EXPECT_EQ((*campos)["Working directory"], versao(kEditor, "1.2.0").string())
      << "the shortcut follows the installed version";
}

// Unlike an app, a component's update removes older folders right away. After two updates only
// 1.1.0 (previous) and 1.2.0 (installed) remain.
TEST_F(Instalacao, ComponenteMantemSoAInstaladaEAAnterior) {
  instalado(kAssinador);
  for (const char* v : {"1.1.0", "1.2.0"}) {
    Versoes nova;
    nova.assinador = v;
    publicar(nova);
    auto ctx = contexto();
    ASSERT_TRUE(atualizar_app(ctx, kAssinador).ok());
  }
  EXPECT_FALSE(fs::exists(versao(kAssinador, "1.0.0")));
  EXPECT_TRUE(fs::exists(versao(kAssinador, "1.1.0")));
  EXPECT_TRUE(fs::exists(versao(kAssinador, "1.2.0")));
}

// The new catalog name changes the shortcut's file name. The update must create "Editor Pro.lnk"
// and delete "Editor.lnk", and an undo must restore the old bytes and leave no new link.
TEST_F(Instalacao, RenomearOAppTrocaOAtalhoEODesfazerDevolveOsDois) {
  instalado(kEditor);
  const fs::path antigo = t.ambiente().pasta_atalhos / "Editor.lnk";
  const fs::path novo = t.ambiente().pasta_atalhos / "Editor Pro.lnk";
  const std::string bytes_antigos = teste::ler(antigo);
  Versoes v;
  v.editor = "1.1.0";
  v.nome_editor = "Editor Pro";
  publicar(v);

  {
    auto ctx = contexto();
    // The failing save makes the update undo after the shortcut step has already run, so this
    // checks that the undo restores both links.
    falhar_ao_salvar();
    ASSERT_FALSE(atualizar_app(ctx, kEditor).ok());
    EXPECT_EQ(teste::ler(antigo), bytes_antigos);
    EXPECT_FALSE(fs::exists(novo));
  }
  auto ctx = contexto();
  ASSERT_TRUE(atualizar_app(ctx, kEditor).ok());
  EXPECT_FALSE(fs::exists(antigo)) << "no link may point into a folder the clean-up removes";
  auto campos = teste::ler_com_lnkinfo(novo);
  ASSERT_TRUE(campos);
  EXPECT_EQ((*campos)["Working directory"], versao(kEditor, "1.1.0").string());
  EXPECT_EQ(ctx.estado.instalados.at(kEditor).nome, "Editor Pro");
}

// A file that is there but cannot be read at the moment must not be taken for "none":
// the undo would then delete it.
TEST_F(Instalacao, AtualJsonIlegivelParaAntesDeMudarQualquerCoisa) {
  instalado(kEditor);
  Versoes v;
  v.editor = "1.1.0";
  publicar(v);
  const teste::FotoDaInstalacao antes = foto();
  auto ctx = contexto();
  plataforma::injetar_falha(OpArquivo::Ler, codigo::kAcessoNegado, 1, "atual.json");
  auto r = atualizar_app(ctx, kEditor);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(codigo_do_erro(r.erro()), "arquivo-em-uso");
  const teste::FotoDaInstalacao depois = foto();
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
  EXPECT_TRUE(em_preparo().empty());
}

// The signed comment must equal "lirno id=editor versao=1.0.0" exactly. The cases differ by
// version, by an id that only starts with "editor", and by a trailing space. Each refusal leaves
// no staging folder, no "versoes" folder and no record.
TEST_F(Instalacao, ComentarioAssinadoPrecisaNomearEstaVersaoExatamente) {
  struct Caso {
    const char* nome;
    std::string comentario;
  };
  const Caso casos[] = {
      {"outra versão", "lirno id=editor versao=1.0.1"},
      {"outro app", "lirno id=editora versao=1.0.0"},
      {"espaço no fim", "lirno id=editor versao=1.0.0 "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::OpcoesPacote o;
    o.comentario = c.comentario;
    Versoes v;
    const teste::PacoteTeste p =
        teste::pacote_assinado(kEditor, "1.0.0", arquivos_editor(v), "editor.exe", o);
    // Replaces apps[0]'s windows-x86_64 package entry with the test package's record, then serves
    // that package.
    publicar(v, [&](Json& cat) { cat["apps"][0]["plataformas"]["windows-x86_64"] = p.registro; });
    teste::servir_pacote(t.servidor(), p);
    auto ctx = contexto();
    auto r = instalar(ctx, kEditor);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(),
              Erro(TipoErro::AssinaturaRecusada, "o comentário assinado não bate com o catálogo"));
    EXPECT_TRUE(em_preparo().empty());
    EXPECT_FALSE(fs::exists(app(kEditor) / "versoes"));
    EXPECT_TRUE(ctx.estado.instalados.empty());
  }
}

// Each case breaks one field of a valid record. The expected error shows which check runs first
// when several would fail. Size, digest and signature are refused before staging; the executable
// hash and unpacked size are refused after it, yet no staging folder may remain.
TEST_F(Instalacao, RecusasDoPacoteNaOrdemDasVerificacoes) {
  Versoes v;
  const teste::PacoteTeste bom =
      teste::pacote_assinado(kEditor, "1.0.0", arquivos_editor(v), "editor.exe");
  struct Caso {
    const char* nome;
    std::function<void(Json&)> mudar;
    Erro erro;
    bool chegou_ao_preparo;
  };
  const Caso casos[] = {
      {"maior que o declarado", [&](Json& p) { p["tamanho"] = bom.zip.size() - 1; },
       Erro(TipoErro::TamanhoExcedido), false},
      // A wrong digest is reported before the signature, which would fail too.
      {"sha256 diferente",
       [&](Json& p) {
         // The digest is all zeros and the signature is also foreign. The expected HashDiferente
         // shows that the digest is checked before the signature.
         p["sha256"] = std::string(64, '0');
         p["assinatura"] = teste::assinar(teste::chave_estranha(), bom.zip, "x");
       },
       Erro(TipoErro::HashDiferente), false},
      {"assinada por outra chave",
       [&](Json& p) {
         // The comment is correct but the key is not the app's, so the refusal carries the
         // catalogo::kOutraChave text.
         p["assinatura"] =
             teste::assinar(teste::chave_estranha(), bom.zip, "lirno id=editor versao=1.0.0");
       },
       Erro(TipoErro::AssinaturaRecusada, std::string(catalogo::kOutraChave)), false},
      {"executável diferente do catálogo",
       [&](Json& p) { p["sha256_executavel"] = std::string(64, 'e'); },
       Erro(TipoErro::HashDiferente), true},
      {"descompactado acima do declarado", [&](Json& p) { p["tamanho_descompactado"] = 10; },
       Erro(TipoErro::ZipRecusado, "descompactado acima do declarado"), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Json registro = bom.registro;
    c.mudar(registro);
    publicar(v, [&](Json& cat) { cat["apps"][0]["plataformas"]["windows-x86_64"] = registro; });
    teste::servir_pacote(t.servidor(), bom);
    auto ctx = contexto();
    auto r = instalar(ctx, kEditor);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), c.erro) << texto_de_exibicao(r.erro());
    EXPECT_TRUE(em_preparo().empty()) << "a refused package leaves no staging folder";
    EXPECT_TRUE(ctx.estado.instalados.empty());
  }
}

// A stray 1.0.0 folder holds a file and a directory symlink to "fora". Installing 1.0.0 clears the
// folder without following the link, so "fora" must still exist afterwards.
TEST_F(Instalacao, PastaDaVersaoQueSobrouOuQueEstaEmUso) {
  // A leftover of neither the installed nor the previous version: removed, then installed.
  teste::gravar(versao(kEditor, "1.0.0") / "lixo.txt", "sobra");
  fs::create_directories(base() / "fora");
  fs::create_directory_symlink(base() / "fora", versao(kEditor, "1.0.0") / "link");
  instalado(kEditor);
  EXPECT_FALSE(fs::exists(versao(kEditor, "1.0.0") / "lixo.txt"));
  EXPECT_TRUE(fs::exists(base() / "fora"));

  // The installed version's own folder, or the previous one's: refused, nothing downloaded.
  Versoes v;
  v.editor = "1.1.0";
  publicar(v);
  {
    auto ctx = contexto();
    ASSERT_TRUE(atualizar_app(ctx, kEditor).ok());
  }
  // Reinstalling the installed version (1.1.0) or the previous one (1.0.0) is refused as "folder
  // already exists". The request count is compared to show that nothing was downloaded.
  for (const char* repetida : {"1.1.0", "1.0.0"}) {
    SCOPED_TRACE(repetida);
    Versoes mesma;
    mesma.editor = repetida;
    publicar(mesma);
    const std::size_t pedidos = t.servidor().pedidos();
    auto ctx = contexto();
    auto r = instalar(ctx, kEditor);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, "a pasta desta versão já existe"));
    EXPECT_EQ(t.servidor().pedidos(), pedidos);
  }
}

// Two stagings of the same package in one process must get different folders while producing the
// same executable hash. Both stay in Preparo and are recognised as this process's.
TEST_F(Instalacao, DoisPreparosNoMesmoProcessoTemPastasDistintas) {
  auto ctx = contexto();
  const catalogo::App* app = operacao::buscar_app(ctx, kEditor);
  const catalogo::Pacote& p = app->plataformas.at("windows-x86_64");
  auto a = preparar_pacote(ctx, kEditor, "1.0.0", "editor.exe", p, app->chave_publica);
  auto b = preparar_pacote(ctx, kEditor, "1.0.0", "editor.exe", p, app->chave_publica);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->pasta, b->pasta);
  EXPECT_EQ(a->sha256_executavel, b->sha256_executavel);
  EXPECT_EQ(em_preparo().size(), 2u);
  EXPECT_TRUE(dono_do_preparo(a->pasta.filename().string()));
  // The staging name joins three numbers as "p-a-b-c". A negative middle value is written as 0, as
  // in (12, -1, 5) giving "p-12-0-5".
  EXPECT_EQ(nome_do_preparo(12, 34, 5), "p-12-34-5");
  EXPECT_EQ(nome_do_preparo(12, -1, 5), "p-12-0-5");
}

// An update is refused when the catalog version is the same (1.0.0) or older (0.9.0). An id that
// is not in the catalog and a listed app that is not installed both give AppDesconhecido with the
// id.
TEST_F(Instalacao, AtualizarRecusaOQueNaoEMaisNovoOuEstaEmUso) {
  instalado(kEditor);
  struct Caso {
    const char* nome;
    std::string versao_no_catalogo;
    Erro erro;
  };
  const Caso casos[] = {
      {"mesma versão", "1.0.0", Erro(TipoErro::SemVersaoNova)},
      {"versão mais antiga", "0.9.0", Erro(TipoErro::SemVersaoNova)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Versoes v;
    v.editor = c.versao_no_catalogo;
    publicar(v);
    auto ctx = contexto();
    EXPECT_EQ(atualizar_app(ctx, kEditor).erro(), c.erro);
  }
  auto ctx = contexto();
  EXPECT_EQ(atualizar_app(ctx, "nada").erro(), Erro(TipoErro::AppDesconhecido, "nada"));
  EXPECT_EQ(atualizar_app(ctx, kAssinador).erro(), Erro(TipoErro::AppDesconhecido, kAssinador))
      << "listed but not installed";
}

// With both executables running, the app's update is refused as EmUso before any request. The
// component is updated anyway, and its running 1.0.0 folder is kept.
TEST_F(Instalacao, AppRodandoNaoEAtualizadoMasComponenteRodandoE) {
  Versoes v;
  v.exe_editor = programa_que_roda();
  v.exe_assinador = programa_que_roda();
  publicar(v);
  instalado(kEditor);
  instalado(kAssinador);
  ProgramaRodando editor(versao(kEditor, "1.0.0") / "editor.exe");
  ProgramaRodando host(versao(kAssinador, "1.0.0") / "bin" / "assinador.exe");
  ASSERT_TRUE(editor.rodando() && host.rodando());

  v.editor = v.assinador = "1.1.0";
  publicar(v);
  const std::size_t pedidos = t.servidor().pedidos();
  auto ctx = contexto();
  EXPECT_EQ(atualizar_app(ctx, kEditor).erro(), Erro(TipoErro::EmUso));
  EXPECT_EQ(t.servidor().pedidos(), pedidos) << "refused before any download";
  auto r = atualizar_app(ctx, kAssinador);
  ASSERT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
  EXPECT_EQ(estado_no_disco().instalados.at(kAssinador).versao, "1.1.0");
  EXPECT_TRUE(fs::exists(versao(kAssinador, "1.0.0") / "bin" / "assinador.exe"))
      << "the running host's folder stays";
  editor.parar();
  // A fresh context after the editor stops, so the retried update starts from the saved state.
  auto de_novo = contexto();
  EXPECT_TRUE(atualizar_app(de_novo, kEditor).ok());
}

// For the operations that change the installed version without an install (repair, return
// to the previous version): the link follows the record's version, and only when asked for.
TEST_F(Instalacao, ReescreverAtalhoSegueOVersaoInstalada) {
  instalado(kEditor);
  const fs::path atalho = t.ambiente().pasta_atalhos / "Editor.lnk";
  fs::remove(atalho);
  auto ctx = contexto();
  ctx.estado.instalados.at(kEditor).versao = "0.9.0";
  ASSERT_TRUE(reescrever_atalho(ctx, *operacao::buscar_app(ctx, kEditor)).ok());
  auto campos = teste::ler_com_lnkinfo(atalho);
  ASSERT_TRUE(campos);
  EXPECT_EQ((*campos)["Working directory"], versao(kEditor, "0.9.0").string());

  fs::remove(atalho);
  catalogo::App sem_atalho = *operacao::buscar_app(ctx, kEditor);
  // With atalho set to false in a catalog copy, reescrever_atalho succeeds but creates no link.
  sem_atalho.atalho = false;
  ASSERT_TRUE(reescrever_atalho(ctx, sem_atalho).ok());
  EXPECT_FALSE(fs::exists(atalho));
}

// apps[1]'s native-messaging origins are replaced with one name that the configuration does not
// know. The install is refused with OrigemIndisponivel and makes no server request.
TEST_F(Instalacao, ComponenteSemOrigemConhecidaNaoBaixaNada) {
  publicar(Versoes{}, [](Json& cat) {
    cat["apps"][1]["registro_nm"]["origens"] = Json::array({"desconhecida"});
  });
  const std::size_t pedidos = t.servidor().pedidos();
  auto ctx = contexto();
  EXPECT_EQ(instalar(ctx, kAssinador).erro(), Erro(TipoErro::OrigemIndisponivel));
  EXPECT_EQ(t.servidor().pedidos(), pedidos);
}

}  // namespace
}  // namespace lirno::apps::teste_instalacao
