// Tests: the launcher view.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <thread>

#include "nucleo/operacao/estado.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/servico_teste.hpp"

// Declared here so posix_spawn can hand the test's own environment to the helper program it
// starts.
extern char** environ;

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
using namespace operacao;
using teste::Json;
using teste::kDia;
using teste::kEmitido;

// A running program started from the app's folder, which makes that folder in use.
class ProgramaNaPasta {
 public:
  // Copies the helper binary into the folder as app.exe and starts it from there; if the report
  // file never appears, it goes on after about 200 × 10 ms, roughly two seconds, without failing.
  explicit ProgramaNaPasta(const fs::path& pasta) {
    fs::create_directories(pasta);
    exe_ = pasta / "app.exe";
    fs::copy_file(LIRNO_AJUDANTE_PROCESSO, exe_);
    // Gives the owner read, write and execute rights on the copy, so the spawn can run it.
    fs::permissions(exe_, fs::perms::owner_all);
    char* argv[] = {const_cast<char*>(exe_.c_str()), nullptr};
    // posix_spawn answers nonzero on failure; pid_ goes back to -1 so the destructor kills
    // nothing.
    if (::posix_spawn(&pid_, exe_.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    // Wait until it runs from there: its report file appears.
    for (int i = 0; i < 200 && !fs::exists(exe_.string() + ".relato"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Kills the helper and reaps it with waitpid. The folder is then out of use before the next
  // case, and no zombie process is left.
  ~ProgramaNaPasta() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  fs::path exe_;
  pid_t pid_ = -1;
};

// An installed record for the editor at the given version, as the view tests write it into the
// saved state.
Instalado instalado(const std::string& versao) {
  Instalado i;
  i.versao = versao;
  i.executavel = "editor.exe";
  i.nome = "Editor";
  i.motivos = {"direto"};
  return i;
}

// One row of the table. catalogo edits the base catalog before it is signed by the root.
// instalados replaces the saved installs. agora sets the clock for the view. em_uso runs a program
// from Apps/<id>/versoes/1.0.0.
struct Caso {
  const char* nome;
  std::function<void(Json&)> catalogo;
  std::map<std::string, Instalado> instalados;
  // One hour after issue, inside the catalog's validity; the expired case uses kEmitido + 8 * kDia
  // instead.
  std::uint64_t agora = kEmitido + 3600;
  std::string id = "editor";
  std::function<void(const Linha&)> conferir;  // empty: the app has no row
  std::function<void(const Visao&)> conferir_visao = [](const Visao&) {};
  bool em_uso = false;
};

// Nothing is served, so the view reports "sem-lista" with no rows and no dates. The launcher and
// tray preferences default to on.
TEST(Visao, SemCatalogo) {
  teste::ServicoDeTeste t;
  auto v = t.servico().visao(false);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->status, "sem-lista");
  EXPECT_EQ(v->numero, 0u);
  EXPECT_TRUE(v->linhas.empty());
  EXPECT_EQ(v->emitido_em, std::nullopt);
  EXPECT_EQ(v->valido_ate, std::nullopt);
  EXPECT_EQ(v->launcher_novo, std::nullopt);
  EXPECT_EQ(v->verificada_em, std::nullopt);
  EXPECT_TRUE(v->launcher_auto);
  EXPECT_TRUE(v->bandeja);
  EXPECT_EQ(v->versao_launcher, "1.0.0");
  // The first operation laid out the folders.
  for (const char* p : {"Estado", "Preparo", "Apps"})
    EXPECT_TRUE(fs::is_directory(t.ambiente().pasta_base / p)) << p;
}

// Cases are positional aggregates, so agora and id are written out even where they equal the
// defaults. The "ordem numerica" case checks that 1.10.0 counts as newer than 1.2.3, since 10 > 2,
// although "1.10.0" sorts first as text.
TEST(Visao, TabelaDeLinhas) {
  const auto nada = [](Json&) {};
  const std::vector<Caso> casos = {
      {"nao instalado",
       nada,
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         // The expected values come from the base test catalog: available 1.2.0, 1000 bytes to
         // download, one image, one feature.
         EXPECT_EQ(l.instalada, std::nullopt);
         EXPECT_TRUE(l.pode_instalar);
         EXPECT_FALSE(l.pode_atualizar);
         EXPECT_FALSE(l.pode_abrir);
         EXPECT_EQ(l.tipo, "app");
         EXPECT_EQ(l.disponivel, "1.2.0");
         EXPECT_EQ(l.descricao, "Um editor de textos.");
         EXPECT_EQ(l.tamanho_download, 1000u);
         EXPECT_EQ(l.imagens, 1u);
         EXPECT_EQ(l.lancado_em, 1700000000u);
         EXPECT_EQ(l.recursos, (std::vector<RecursoVisao>{{"Rápido", "Abre em um instante."}}));
         EXPECT_TRUE(l.tem_site);
         EXPECT_FALSE(l.tem_novidades);
         EXPECT_FALSE(l.tem_extensao);
         EXPECT_TRUE(l.verificado);
       }},
      {"instalado mais velho",
       nada,
       {{"editor", instalado("1.0.0")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         EXPECT_EQ(l.instalada, "1.0.0");
         EXPECT_FALSE(l.pode_instalar);
         EXPECT_TRUE(l.pode_atualizar);
         EXPECT_TRUE(l.pode_abrir);
         EXPECT_FALSE(l.atualizacao_necessaria);
       }},
      {"ordem numerica das versoes",
       [](Json& c) { c["apps"][0]["versao"] = "1.10.0"; },
       {{"editor", instalado("1.2.3")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) { EXPECT_TRUE(l.pode_atualizar); }},
      {"instalado mais novo",
       nada,
       {{"editor", instalado("2.0.0")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         // An install newer than the catalog's 2.0.0 > 1.2.0 offers neither install nor update.
         EXPECT_FALSE(l.pode_atualizar);
         EXPECT_FALSE(l.pode_instalar);
       }},
      {"instalado igual",
       nada,
       {{"editor", instalado("1.2.0")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         EXPECT_FALSE(l.pode_atualizar);
         EXPECT_TRUE(l.pode_abrir);
       }},
      {"versao instalada invalida",
       nada,
       {{"editor", instalado("1.x")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         // An install version that does not parse, "1.x", offers no update and never counts as a
         // required one.
         EXPECT_FALSE(l.pode_atualizar);
         EXPECT_FALSE(l.atualizacao_necessaria);
       }},
      {"abaixo da minima",
       nada,
       {{"editor", instalado("0.9.0")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         // 0.9.0 is under the catalog's minimum, so the update is both required and offered.
         EXPECT_TRUE(l.atualizacao_necessaria);
         EXPECT_TRUE(l.pode_atualizar);
       }},
      {"desabilitado",
       nada,
       {{"editor",
         [] {
           // A lambda that runs at once builds a disabled install inside the initializer.
           auto i = instalado("1.2.0");
           i.desabilitado = true;
           return i;
         }()}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         EXPECT_FALSE(l.pode_abrir);
         EXPECT_TRUE(l.desabilitado);
       }},
      {"catalogo vencido",
       nada,
       {{"editor", instalado("1.0.0")}},
       kEmitido + 8 * kDia,
       "editor",
       [](const Linha& l) {
         // With the catalog expired, the view's status is "vencido" and updates stop, yet the
         // installed app still opens.
         EXPECT_FALSE(l.pode_atualizar);
         EXPECT_TRUE(l.pode_abrir);
       },
       [](const Visao& v) { EXPECT_EQ(v.status, "vencido"); }},
      {"pasta em uso",
       nada,
       {{"editor", instalado("1.0.0")}},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         // A running process in the version folder marks the row in use and blocks the update.
         EXPECT_TRUE(l.em_uso);
         EXPECT_FALSE(l.pode_atualizar);
       },
       [](const Visao&) {},
       true},
      {"componente em uso",
       nada,
       {{"assinador", instalado("1.0.0")}},
       kEmitido + 3600,
       "assinador",
       [](const Linha& l) {
         // For a component, being in use still leaves the update offered.
         EXPECT_TRUE(l.em_uso);
         EXPECT_TRUE(l.pode_atualizar);
         EXPECT_EQ(l.tipo, "componente");
       },
       [](const Visao&) {},
       true},
      {"componente sem origem conhecida",
       [](Json& c) { c["apps"][1]["registro_nm"]["origens"] = {"outra"}; },
       {},
       kEmitido + 3600,
       "assinador",
       [](const Linha& l) {
         // Once the component's origins name only an unknown one, the row is marked unavailable
         // and cannot be installed.
         EXPECT_TRUE(l.indisponivel);
         EXPECT_FALSE(l.pode_instalar);
       }},
      {"sem pacote desta plataforma",
       [](Json& c) { c["apps"][0]["plataformas"] = Json::object(); },
       {},
       kEmitido + 3600,
       "editor",
       {}},
      {"extensao fora dos dominios",
       [](Json& c) { c["apps"][0]["apresentacao"]["links"]["extensao"] = "https://fora.test/x"; },
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) {
         EXPECT_FALSE(l.tem_extensao);
         EXPECT_TRUE(l.tem_site);
       }},
      {"extensao valida",
       [](Json& c) {
         // A link on the lirno.test domain is accepted; the fora.test link above is not.
         c["apps"][0]["apresentacao"]["links"]["extensao"] = "https://lirno.test/ext";
       },
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) { EXPECT_TRUE(l.tem_extensao); }},
      {"launcher mais novo",
       [](Json& c) { c["launcher"]["versao"] = "1.0.1"; },
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha&) {},
       [](const Visao& v) {
         // A newer launcher with a package is announced without being required.
         EXPECT_EQ(v.launcher_novo, "1.0.1");
         EXPECT_FALSE(v.launcher_necessario);
       }},
      {"launcher mais novo sem pacote",
       [](Json& c) {
         // Without a package for this platform, the newer launcher is not announced.
         c["launcher"]["versao"] = "1.0.1";
         c["launcher"]["plataformas"] = Json::object();
       },
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha&) {},
       [](const Visao& v) { EXPECT_EQ(v.launcher_novo, std::nullopt); }},
      {"launcher abaixo do minimo",
       [](Json& c) {
         // The minimum 1.5.0 is above the running 1.0.0: the launcher is required and app installs
         // are blocked, while the catalog itself stays "valido".
         c["launcher"]["versao"] = "2.0.0";
         c["launcher"]["versao_minima"] = "1.5.0";
       },
       {},
       kEmitido + 3600,
       "editor",
       [](const Linha& l) { EXPECT_FALSE(l.pode_instalar); },
       [](const Visao& v) {
         EXPECT_TRUE(v.launcher_necessario);
         EXPECT_EQ(v.status, "valido");
       }},
  };
  // Each case gets a fresh service. visao(true) fetches and saves the catalog and the state. The
  // saved state is then loaded, its installs are replaced, and it is saved again. The later
  // visao(false) recomputes the rows from it without fetching.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::ServicoDeTeste t;
    Json cat = teste::catalogo_de_teste();
    c.catalogo(cat);
    t.servir(teste::assinado_pela_raiz(cat));
    ASSERT_TRUE(t.servico().visao(true).ok());
    Estado e;
    bool recuperado = false;
    // The result is dereferenced without a check, so the state must already exist; the refresh
    // above saved it.
    e = *carregar_estado(t.pasta_estado(), recuperado);
    e.instalados = c.instalados;
    ASSERT_TRUE(salvar_estado(t.pasta_estado(), e).ok());
    // Started after the state is saved and held until the iteration ends, when its destructor
    // kills it.
    std::optional<ProgramaNaPasta> programa;
    if (c.em_uso) programa.emplace(t.ambiente().pasta_base / "Apps" / c.id / "versoes" / "1.0.0");
    // The clock moves only after the refresh, so the catalog was accepted when valid; expiry is
    // judged against c.agora.
    t.relogio(c.agora);
    auto v = t.servico().visao(false);
    ASSERT_TRUE(v.ok());
    c.conferir_visao(*v);
    auto it = std::find_if(v->linhas.begin(), v->linhas.end(),
                           [&](const Linha& l) { return l.id == c.id; });
    // An empty conferir means the app must not appear among the rows at all.
    if (!c.conferir) {
      EXPECT_EQ(it, v->linhas.end());
    } else {
      ASSERT_NE(it, v->linhas.end());
      c.conferir(*it);
    }
  }
}

// The writer puts every row key in a fixed order. Unset optionals become null and unset flags
// false, and the avisos array follows the linhas array.
TEST(Visao, JsonDeLinhaEAviso) {
  Visao v;
  Linha l;
  l.id = "editor";
  l.nome = "Editor";
  l.tipo = "app";
  l.disponivel = "1.2.0";
  l.pode_instalar = true;
  l.lancado_em = 1700000000;
  l.recursos = {{"Rápido", "Abre já."}};
  l.novidades = {"Nova"};
  l.imagens = 2;
  v.linhas.push_back(l);
  v.avisos.push_back({"editor", "em-uso"});
  const std::string j = visao_para_json(v);
  const std::string linha =
      R"({"id":"editor","nome":"Editor","tipo":"app","descricao":null,"instalada":null,"disponivel":"1.2.0",)"
      R"("pode_instalar":true,"pode_atualizar":false,"pode_abrir":false,"em_uso":false,)"
      R"("atualizacao_necessaria":false,"desabilitado":false,"adotado":false,"verificado":false,"login":false,)"
      R"("lancado_em":1700000000,"tamanho_download":null,"recursos":[{"titulo":"Rápido","texto":"Abre já."}],)"
      R"("novidades":["Nova"],"tem_site":false,"tem_novidades":false,"tem_extensao":false,"indisponivel":false,)"
      R"("imagens":2})";
  EXPECT_NE(j.find(R"("linhas":[)" + linha + R"(],"avisos":[{"id":"editor","codigo":"em-uso"}],)"),
            std::string::npos)
      << j;
}

// Changes to the configuration take effect only after reiniciar. The extension origin named
// "teste" then turns build_teste_origem on.
TEST(Visao, PreferenciaEAvisos) {
  teste::ServicoDeTeste t;
  ASSERT_TRUE(t.servico().apps_automaticos_definir(true).ok());
  auto v = t.servico().visao(false);
  ASSERT_TRUE(v.ok());
  EXPECT_TRUE(v->apps_automaticos);
  EXPECT_FALSE(v->build_teste_origem);
  t.configuracao().origens_nm["teste"] = "chrome-extension://x/";
  t.reiniciar();
  EXPECT_TRUE(t.servico().visao(false)->build_teste_origem);
}

// Recording a launcher failure sets the reason and appends a line with op=atualizar-launcher and
// app=launcher to erros.txt.
TEST(Visao, MotivoDaUltimaFalha) {
  teste::ServicoDeTeste t;
  EXPECT_EQ(t.servico().motivo_da_ultima_falha(), std::nullopt);
  t.servico().registrar_falha_do_launcher(Erro(TipoErro::HashDiferente));
  EXPECT_TRUE(t.servico().motivo_da_ultima_falha().has_value());
  const std::string erros = t.ler_estado("erros.txt");
  EXPECT_NE(erros.find("op=atualizar-launcher"), std::string::npos) << erros;
  EXPECT_NE(erros.find("app=launcher"), std::string::npos) << erros;
}

}  // namespace
}  // namespace lirno::servico

namespace lirno::servico {
namespace {

// For an adopted app, the installed version comes from the registry's DisplayVersion. It shows as
// "?" when the executable exists with no version, and as none when the executable is missing.
// Opening follows the executable's presence; update and verification are never offered.
TEST(Visao, AppsAdotados) {
  struct CasoAdotado {
    const char* nome;
    bool exe_presente;
    std::optional<std::string> versao_no_registro;
    std::optional<std::string> instalada;
    bool pode_instalar;
  };
  const CasoAdotado casos[] = {
      {"ausente", false, "3.1.0", std::nullopt, true},
      {"presente com versao", true, "3.1.0", "3.1.0", false},
      {"presente sem versao", true, std::nullopt, "?", false},
  };
  for (const CasoAdotado& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::ServicoDeTeste t;
    const fs::path pasta = t.ambiente().pasta_base.parent_path() / "Velho App";
    // The adoptable folder and the uninstall key name are set before reiniciar, which applies
    // them.
    t.configuracao().adotaveis["velho"] = AppAdotavel{pasta, "bin/velho.exe"};
    t.ambiente().chaves_desinstalar["velho"] = "VelhoApp";
    t.reiniciar();
    if (c.exe_presente) teste::gravar(pasta / "bin" / "velho.exe", "x");
    if (c.versao_no_registro) {
      // Writes DisplayVersion under the HKCU uninstall key named VelhoApp, the key mapped to
      // "velho" above.
      ASSERT_TRUE(plataforma::Registro::do_usuario()
                      .escrever_valor(
                          plataforma::Colmeia::HKCU,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelhoApp",
                          "DisplayVersion", plataforma::ValorRegistro::sz(*c.versao_no_registro))
                      .ok());
    }
    // An adopt-mode entry carries no executable, key or platform packages, only an installer URL.
    Json cat = teste::catalogo_de_teste();
    Json a = teste::app_de_teste("velho", "Velho");
    a["modo"] = "adotar";
    a["executavel"] = "";
    a["chave_publica"] = "";
    a["plataformas"] = Json::object();
    a["instalador_url"] = "https://lirno.test/velho";
    cat["apps"].push_back(a);
    t.servir(teste::assinado_pela_raiz(cat));
    auto v = t.servico().visao(true);
    ASSERT_TRUE(v.ok());
    // The base catalog lists the editor and the signer first, so the appended app is the third
    // row; rows follow the catalog's order.
    ASSERT_EQ(v->linhas.size(), 3u);
    const Linha& l = v->linhas[2];
    EXPECT_EQ(l.id, "velho");
    EXPECT_TRUE(l.adotado);
    EXPECT_FALSE(l.verificado);
    EXPECT_EQ(l.instalada, c.instalada);
    EXPECT_EQ(l.pode_instalar, c.pode_instalar);
    EXPECT_EQ(l.pode_abrir, c.exe_presente);
    EXPECT_FALSE(l.pode_atualizar);
  }
}

}  // namespace
}  // namespace lirno::servico
