// Tests: the service's install with required components, its roll-back, the update of one
// app and of all apps, and the repair, against a loopback HTTPS server and signed packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nucleo/apps/mensagens_nativas.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/remocao_de_pasta.hpp"
#include "tests/apoio/lnkinfo.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::apps::teste_instalacao {
namespace {

using plataforma::OpArquivo;
namespace codigo = plataforma::codigo;
using Motivos = std::map<std::string, std::set<std::string>>;

constexpr const char* kLeitor = "leitor";
constexpr const char* kSemInternet = "Sem internet. Tente de novo quando estiver conectado.";

// The reasons of every installed app.
Motivos motivos_de(const operacao::Estado& estado) {
  Motivos m;
  for (const auto& [id, i] : estado.instalados) m[id] = i.motivos;
  return m;
}

// The error of an answer, or none when it succeeded.
template <class R>
std::optional<ErroComando> erro_de(const R& r) {
  return r.ok() ? std::nullopt : std::optional(r.erro());
}

class Operacoes : public Perfil {
 public:
  // Publishes the catalog with the editor requiring `requer`; `com_leitor` adds a second
  // browser component, "leitor", with its package served.
  void publicar_com(const Versoes& v, const std::vector<std::string>& requer,
                    bool com_leitor = false, const std::function<void(Json&)>& mais = {}) {
    const teste::PacoteTeste leitor = teste::pacote_assinado(
        kLeitor, "1.0.0", {{"bin/leitor.exe", "MZ leitor"}}, "bin/leitor.exe");
    publicar(v, [&](Json& cat) {
      cat["apps"][0]["requer"] = requer;
      if (com_leitor) {
        Json c = teste::componente_de_teste(kLeitor, "Leitor");
        c["versao"] = "1.0.0";
        c["plataformas"]["windows-x86_64"] = leitor.registro;
        c["plataformas"]["windows-x86_64"]["executavel"] = "bin/leitor.exe";
        cat["apps"].push_back(c);
      }
      if (mais) mais(cat);
    });
    if (com_leitor) teste::servir_pacote(t.servidor(), leitor);
    EXPECT_EQ(t.ler_estado("diagnostico.txt").find("resultado: erro"), std::string::npos)
        << "the catalog must have been accepted";
  }

  // The package of `id` at this version arrives cut in half: the download fails as a
  // dropped connection does.
  void cortar_pacote(const std::string& id) {
    teste::Resposta r;
    r.corpo = pacote(id).zip.substr(0, pacote(id).zip.size() / 2);
    r.tamanho_anunciado = pacote(id).zip.size();
    t.servidor().responder(pacote(id).caminho_url, r);
  }

  // The ids whose packages were requested since `desde` requests, in order.
  std::vector<std::string> baixados(std::size_t desde) {
    std::vector<std::string> ids;
    const auto pedidos = t.servidor().pedidos_recebidos();
    for (std::size_t i = desde; i < pedidos.size(); ++i) {
      const std::string& alvo = pedidos[i].alvo;
      if (!alvo.starts_with("/pacotes/")) continue;
      const std::string nome = alvo.substr(9);
      ids.push_back(nome.substr(0, nome.find('-')));
    }
    return ids;
  }

  std::vector<std::string> linhas_de_erros() {
    std::vector<std::string> linhas;
    std::istringstream s(t.ler_estado("erros.txt"));
    for (std::string l; std::getline(s, l);) linhas.push_back(l);
    return linhas;
  }

  // Everything the operations change, without the Estado folder's records, lock and saved
  // catalog (the state file's bytes stay in the snapshot), and without the report a running
  // test program writes beside itself whenever it gets to it.
  teste::FotoDaInstalacao foto_dos_apps(const std::vector<std::string>& pastas_vazias = {}) {
    teste::FotoDaInstalacao f = foto();
    std::erase_if(f.entradas, [](const auto& e) {
      return e.first.starts_with("base/Estado/") || e.first.ends_with(".relato");
    });
    return teste::sem_pastas_vazias(std::move(f), pastas_vazias);
  }

  std::vector<std::string> nomes_em(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  }

  servico::Servico& servico() { return t.servico(); }
};

class OperacoesServico : public ::testing::Test, protected ComTempoFalso, protected Operacoes {};

struct Pedido {
  std::string id;
  std::vector<std::string> confirmou;
};

struct CasoInstalar {
  const char* nome;
  std::vector<std::string> requer;
  bool com_leitor = false;
  std::vector<Pedido> antes;  // installs that must succeed first
  Pedido pedido;
  std::optional<ErroComando> erro;
  Motivos depois;                     // the reasons in the state file afterwards
  std::vector<std::string> baixados;  // the packages the call downloaded, in order
};

// Each row on a fresh profile: the answer, the reasons on disk, the downloads, nothing left
// in staging, and a refusal changes nothing at all.
TEST(InstalarComRequisitos, CasosDaTabela) {
  teste::TempoFalso tempo;
  const std::string R = "requer:editor";
  const ErroComando sem_versao_nova{"sem-versao-nova", {}};
  const CasoInstalar casos[] = {
      {"dois faltando, nenhum confirmado: ambos na ordem do catálogo",
       {kLeitor, kAssinador},
       true,
       {},
       {kEditor, {}},
       ErroComando{"confirmacao-necessaria", {kLeitor, kAssinador}},
       {},
       {}},
      {"um confirmado (e um id alheio): pede só o outro",
       {kLeitor, kAssinador},
       true,
       {},
       {kEditor, {kAssinador, "nada"}},
       ErroComando{"confirmacao-necessaria", {kLeitor}},
       {},
       {}},
      {"requisito já instalado ganha o motivo sem pergunta",
       {kAssinador},
       false,
       {{kAssinador, {}}},
       {kEditor, {}},
       std::nullopt,
       {{kAssinador, {"direto", R}}, {kEditor, {"direto"}}},
       {kEditor}},
      {"requisito confirmado é instalado antes do app",
       {kAssinador},
       false,
       {},
       {kEditor, {kAssinador}},
       std::nullopt,
       {{kAssinador, {R}}, {kEditor, {"direto"}}},
       {kAssinador, kEditor}},
      {"componente só requisito ganha \"direto\" sem baixar",
       {kAssinador},
       false,
       {{kEditor, {kAssinador}}},
       {kAssinador, {}},
       std::nullopt,
       {{kAssinador, {"direto", R}}, {kEditor, {"direto"}}},
       {}},
      {"componente já direto",
       {},
       false,
       {{kAssinador, {}}},
       {kAssinador, {}},
       sem_versao_nova,
       {{kAssinador, {"direto"}}},
       {}},
      {"app instalado",
       {},
       false,
       {{kEditor, {}}},
       {kEditor, {}},
       sem_versao_nova,
       {{kEditor, {"direto"}}},
       {}},
      {"app adotado",
       {},
       false,
       {},
       {"velho", {}},
       ErroComando{"nao-instala-pelo-launcher", {}},
       {},
       {}},
      {"app desconhecido",
       {},
       false,
       {},
       {"nada", {}},
       ErroComando{"app-desconhecido", {}},
       {},
       {}},
      // One host name for every component: the second is refused as a foreign registration,
      // and the first, installed by this call, goes again.
      {"dois componentes: o segundo é recusado e o primeiro sai",
       {kLeitor, kAssinador},
       true,
       {},
       {kEditor, {kLeitor, kAssinador}},
       ErroComando{"registro-alheio", {}},
       {},
       {kLeitor}},
  };
  for (const CasoInstalar& c : casos) {
    SCOPED_TRACE(c.nome);
    Operacoes p;
    std::function<void(Json&)> adotado;
    if (c.pedido.id == "velho") {
      p.t.configuracao().adotaveis["velho"] =
          AppAdotavel{p.base().parent_path() / "Velho", "v.exe"};
      p.t.reiniciar();
      adotado = [](Json& cat) {
        Json a = teste::app_de_teste("velho", "Velho");
        a["modo"] = "adotar";
        a["executavel"] = "";
        a["chave_publica"] = "";
        a["plataformas"] = Json::object();
        a["instalador_url"] = "https://lirno.test/velho";
        cat["apps"].push_back(a);
      };
    }
    p.publicar_com(Versoes{}, c.requer, c.com_leitor, adotado);
    for (const Pedido& a : c.antes) ASSERT_TRUE(p.servico().instalar(a.id, a.confirmou).ok());
    const teste::FotoDaInstalacao antes = p.foto_dos_apps();
    const std::size_t pedidos = p.t.servidor().pedidos_recebidos().size();
    const std::size_t linhas = p.linhas_de_erros().size();

    auto r = p.servico().instalar(c.pedido.id, c.pedido.confirmou);

    EXPECT_EQ(erro_de(r), c.erro);
    EXPECT_EQ(motivos_de(p.estado_no_disco()), c.depois);
    EXPECT_EQ(p.baixados(pedidos), c.baixados);
    EXPECT_TRUE(p.em_preparo().empty());
    if (c.erro) {
      const std::vector<std::string> vazias = {"base/Apps/editor", "base/Apps/editor/versoes",
                                               "base/Apps/assinador",
                                               "base/Apps/assinador/versoes"};
      const teste::FotoDaInstalacao depois = p.foto_dos_apps(vazias);
      EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
      const auto registros = p.linhas_de_erros();
      ASSERT_EQ(registros.size(), linhas + 1);
      EXPECT_NE(registros.back().find(" op=instalar app=" + c.pedido.id +
                                      " codigo=" + std::string(c.erro->codigo) + " "),
                std::string::npos)
          << registros.back();
    } else {
      ASSERT_TRUE(r.ok());
      // The view answers with the rows as they are now.
      for (const servico::Linha& l : r->linhas)
        EXPECT_EQ(l.instalada.has_value(), c.depois.contains(l.id)) << l.id;
      EXPECT_EQ(p.linhas_de_erros().size(), linhas);
    }
  }
}

struct CasoDesfazer {
  const char* nome;
  std::vector<Pedido> antes;
  std::vector<std::string> confirmou;
  std::function<void()> injetar;  // a fault of the roll-back itself
  Motivos depois;
};

// The app's own install fails after its requirement was handled: a component installed by
// the call goes again, one that was installed before only loses the app's reason, and one
// whose removal fails keeps no reason naming the app that is not installed.
TEST(InstalarComRequisitos, FalhaDoAppDesfazOsRequisitos) {
  teste::TempoFalso tempo;
  const CasoDesfazer casos[] = {
      {"requisito instalado pela chamada sai", {}, {kAssinador}, {}, {}},
      {"requisito que já estava perde só o motivo",
       {{kAssinador, {}}},
       {},
       {},
       {{kAssinador, {"direto"}}}},
      {"requisito que não sai fica sem o motivo",
       {},
       {kAssinador},
       [] {
         plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, codigo::kEmUso, 1,
                                           "assinador.exe");
       },
       {{kAssinador, {}}}},
  };
  for (const CasoDesfazer& c : casos) {
    SCOPED_TRACE(c.nome);
    Operacoes p;
    p.publicar_com(Versoes{}, {kAssinador});
    for (const Pedido& a : c.antes) ASSERT_TRUE(p.servico().instalar(a.id, a.confirmou).ok());
    p.cortar_pacote(kEditor);
    const teste::FotoDaInstalacao antes = p.foto_dos_apps();
    if (c.injetar) c.injetar();

    auto r = p.servico().instalar(kEditor, c.confirmou);

    EXPECT_EQ(erro_de(r), (ErroComando{"sem-internet", {}}));
    EXPECT_EQ(motivos_de(p.estado_no_disco()), c.depois);
    EXPECT_TRUE(p.em_preparo().empty());
    if (!c.injetar) {
      const teste::FotoDaInstalacao depois =
          p.foto_dos_apps({"base/Apps/editor", "base/Apps/editor/versoes"});
      EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
    } else {
      EXPECT_TRUE(fs::exists(p.app(kAssinador))) << "the injected fault must have hit";
    }
    EXPECT_EQ(p.servico().motivo_da_ultima_falha(), kSemInternet);
  }
}

TEST_F(OperacoesServico, AtualizarUmAppRegistraAFalhaComoAtualizar) {
  ASSERT_TRUE(servico().instalar(kEditor, {}).ok());
  Versoes v;
  v.editor = v.assinador = "1.1.0";
  publicar(v);

  EXPECT_EQ(erro_de(servico().atualizar(kAssinador)), (ErroComando{"app-desconhecido", {}}))
      << "listed but not installed";
  const auto linhas = linhas_de_erros();
  ASSERT_FALSE(linhas.empty());
  EXPECT_NE(linhas.back().find(" op=atualizar app=assinador codigo=app-desconhecido "),
            std::string::npos)
      << linhas.back();

  auto r = servico().atualizar(kEditor);
  ASSERT_TRUE(r.ok()) << r.erro().codigo;
  EXPECT_EQ(r->linhas.at(0).instalada, "1.1.0");
  const operacao::Instalado editor = estado_no_disco().instalados.at(kEditor);
  EXPECT_EQ(editor.versao, "1.1.0");
  EXPECT_EQ(editor.motivos, std::set<std::string>{"direto"});
  EXPECT_EQ(erro_de(servico().atualizar(kEditor)), (ErroComando{"sem-versao-nova", {}}));
}

// The first of two updatable apps fails: the second is still updated, and the failure is a
// warning of the view and one record under the failed app's id, never the answer.
TEST_F(OperacoesServico, AtualizarTodosSegueDepoisDaFalhaDoPrimeiro) {
  ASSERT_TRUE(servico().instalar(kEditor, {}).ok());
  ASSERT_TRUE(servico().instalar(kAssinador, {}).ok());
  Versoes v;
  v.editor = v.assinador = "1.1.0";
  publicar(v);
  cortar_pacote(kEditor);
  const std::size_t pedidos = t.servidor().pedidos_recebidos().size();
  const std::size_t linhas = linhas_de_erros().size();

  auto r = servico().atualizar_todos();

  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->avisos, (std::vector<servico::Aviso>{{kEditor, "sem-internet"}}));
  EXPECT_EQ(baixados(pedidos), (std::vector<std::string>{kEditor, kAssinador}));
  const operacao::Estado e = estado_no_disco();
  EXPECT_EQ(e.instalados.at(kEditor).versao, "1.0.0");
  EXPECT_EQ(e.instalados.at(kAssinador).versao, "1.1.0");
  const auto registros = linhas_de_erros();
  ASSERT_EQ(registros.size(), linhas + 1);
  EXPECT_NE(registros.back().find(" op=atualizar-todos app=editor codigo=sem-internet "),
            std::string::npos)
      << registros.back();
  EXPECT_EQ(servico().motivo_da_ultima_falha(), kSemInternet);
  EXPECT_TRUE(em_preparo().empty());

  // Without a usable catalog nothing is tried and nothing is recorded.
  teste::servir_pacote(t.servidor(), pacote(kEditor));
  t.relogio(*r->valido_ate + 1);
  const std::size_t pedidos_vencido = t.servidor().pedidos_recebidos().size();
  auto vencido = servico().atualizar_todos();
  ASSERT_TRUE(vencido.ok());
  EXPECT_TRUE(vencido->avisos.empty());
  EXPECT_TRUE(baixados(pedidos_vencido).empty());
  EXPECT_EQ(linhas_de_erros().size(), linhas + 1);
  EXPECT_EQ(estado_no_disco().instalados.at(kEditor).versao, "1.0.0");
}

struct CasoReparar {
  const char* nome;
  const char* id;
  std::string instalada;
  std::string no_catalogo;
  std::optional<ErroComando> erro;
};

// Repairs from an older, the same and a newer catalog version. The record before the repair
// is disabled, healthy and has a previous version, so each rewritten field shows.
TEST(Reparar, VersaoMaisAntigaMesmaOuMaisNova) {
  teste::TempoFalso tempo;
  const CasoReparar casos[] = {
      {"catálogo mais antigo", kEditor, "1.1.0", "1.0.0", ErroComando{"sem-versao-nova", {}}},
      {"mesma versão", kEditor, "1.0.0", "1.0.0", std::nullopt},
      {"versão mais nova", kEditor, "1.0.0", "1.1.0", std::nullopt},
      {"componente na mesma versão", kAssinador, "1.0.0", "1.0.0", std::nullopt},
  };
  for (const CasoReparar& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string id = c.id;
    Operacoes p;
    Versoes v;
    v.editor = v.assinador = c.instalada;
    p.publicar(v);
    ASSERT_TRUE(p.servico().instalar(id, {}).ok());
    // Damage the installed files and mark the record.
    const fs::path pasta = p.versao(id, c.instalada);
    const std::string exe = id == kEditor ? "editor.exe" : "bin/assinador.exe";
    teste::gravar(pasta / exe, "estragado");
    teste::gravar(pasta / "sobra.txt", "sobra");
    operacao::Estado e = p.estado_no_disco();
    operacao::Instalado& marcado = e.instalados.at(id);
    marcado.desabilitado = true;
    marcado.saudavel = !marcado.saudavel;
    marcado.anterior = operacao::AnteriorInstalada{"0.9.0", std::string(64, 'f')};
    ASSERT_TRUE(operacao::salvar_estado(p.pasta_estado(), e).ok());
    const operacao::Instalado antes = marcado;
    v.editor = v.assinador = c.no_catalogo;
    p.publicar(v);
    const teste::FotoDaInstalacao foto_antes = p.foto_dos_apps();
    const std::size_t pedidos = p.t.servidor().pedidos_recebidos().size();

    auto r = p.servico().reparar(id);

    EXPECT_EQ(erro_de(r), c.erro);
    EXPECT_TRUE(p.em_preparo().empty());
    if (c.erro) {
      EXPECT_TRUE(p.baixados(pedidos).empty());
      EXPECT_EQ(p.foto_dos_apps(), foto_antes) << "nothing changes";
      continue;
    }
    EXPECT_EQ(p.baixados(pedidos), std::vector<std::string>{id});
    const fs::path nova = p.versao(id, c.no_catalogo);
    EXPECT_EQ(p.nomes_em(p.app(id) / "versoes"), std::vector<std::string>{c.no_catalogo})
        << "only the repaired version stays, no copy set aside";
    EXPECT_EQ(teste::ler(nova / exe),
              "MZ " + std::string(id == kEditor ? "editor " : "assinador ") + c.no_catalogo);
    EXPECT_FALSE(fs::exists(nova / "sobra.txt")) << "a fresh folder replaced the old one";
    const std::string sha = calcular_sha256(teste::ler(nova / exe));
    EXPECT_EQ(teste::ler(p.app(id) / "atual.json"),
              "{\"versao\":\"" + c.no_catalogo + "\",\"sha256_executavel\":\"" + sha + "\"}");
    operacao::Instalado esperado = antes;
    esperado.versao = c.no_catalogo;
    esperado.sha256_executavel = sha;
    esperado.anterior.reset();
    esperado.desabilitado = false;
    esperado.saudavel = !antes.abre;
    EXPECT_EQ(p.estado_no_disco().instalados.at(id), esperado);
    if (id == kAssinador) {
      EXPECT_EQ(ler_registro_nm(p.registro(), Navegador::Chrome),
                caminho_manifesto_nm(p.t.ambiente(), id).string());
      EXPECT_NE(teste::ler(caminho_manifesto_nm(p.t.ambiente(), id)).find(nova.string()),
                std::string::npos);
    } else {
      auto campos = teste::ler_com_lnkinfo(p.t.ambiente().pasta_atalhos / "Editor.lnk");
      ASSERT_TRUE(campos);
      EXPECT_EQ((*campos)["Working directory"], nova.string());
    }
    EXPECT_EQ(r->linhas.at(id == kEditor ? 0 : 1).instalada, c.no_catalogo);
  }
}

TEST_F(OperacoesServico, RepararRecusaAppNaoInstaladoOuEmUsoSemBaixar) {
  Versoes v;
  v.exe_editor = programa_que_roda();
  publicar(v);
  const std::size_t pedidos = t.servidor().pedidos_recebidos().size();
  EXPECT_EQ(erro_de(servico().reparar(kEditor)), (ErroComando{"app-desconhecido", {}}));
  EXPECT_NE(linhas_de_erros().back().find(" op=reparar app=editor codigo=app-desconhecido "),
            std::string::npos);

  ASSERT_TRUE(servico().instalar(kEditor, {}).ok());
  ProgramaRodando editor(versao(kEditor, "1.0.0") / "editor.exe");
  ASSERT_TRUE(editor.rodando());
  const std::size_t depois_de_instalar = t.servidor().pedidos_recebidos().size();
  const teste::FotoDaInstalacao antes = foto_dos_apps();
  EXPECT_EQ(erro_de(servico().reparar(kEditor)), (ErroComando{"em-uso", {}}));
  EXPECT_TRUE(baixados(depois_de_instalar).empty()) << "refused before any download";
  const teste::FotoDaInstalacao depois = foto_dos_apps();
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
  EXPECT_EQ(baixados(pedidos), std::vector<std::string>{kEditor}) << "the install only";
}

// The new folder cannot be put in place: the installed version's own folder comes back
// under its name, whole, and the staging folder goes. An old copy that cannot be deleted
// right away is removed by the cleaning that ends the repair.
TEST_F(OperacoesServico, RepararNuncaDeixaOAppSemArquivos) {
  ASSERT_TRUE(servico().instalar(kEditor, {}).ok());
  const fs::path pasta = versao(kEditor, "1.0.0");
  teste::gravar(pasta / "meu.txt", "do usuário");
  const teste::FotoDaInstalacao antes = foto_dos_apps();
  plataforma::injetar_falha(OpArquivo::Renomear, codigo::kDiscoCheio, 1, "versoes/1.0.0");

  auto r = servico().reparar(kEditor);

  EXPECT_EQ(erro_de(r), (ErroComando{"sistema", {}}));
  EXPECT_EQ(plataforma::falhas_consumidas(), 1u);
  const teste::FotoDaInstalacao depois = foto_dos_apps();
  EXPECT_EQ(depois, antes) << teste::diferencas(antes, depois);
  EXPECT_TRUE(em_preparo().empty());
  EXPECT_NE(linhas_de_erros().back().find(" op=reparar app=editor codigo=sistema "),
            std::string::npos);

  plataforma::limpar_falhas();
  plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, codigo::kEmUso, 1, "meu.txt");
  ASSERT_TRUE(servico().reparar(kEditor).ok());
  EXPECT_EQ(nomes_em(app(kEditor) / "versoes"), std::vector<std::string>{"1.0.0"});
  EXPECT_FALSE(fs::exists(pasta / "meu.txt"));
  EXPECT_EQ(teste::ler(pasta / "editor.exe"), "MZ editor 1.0.0");
}

// Links where the repair puts its folder: a version folder that is a link is replaced and
// its target left alone; an app folder that is a link is refused, and nothing behind it
// changes.
TEST(Reparar, LinksNaoLevamParaForaDaPastaDoApp) {
  teste::TempoFalso tempo;
  struct Caso {
    const char* nome;
    bool link_na_pasta_do_app;  // else the version folder is the link
    std::optional<ErroComando> erro;
  };
  const Caso casos[] = {
      {"pasta da versão é um link", false, std::nullopt},
      {"pasta do app é um link", true, ErroComando{"sistema", {}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Operacoes p;
    ASSERT_TRUE(p.servico().instalar(kEditor, {}).ok());
    const fs::path link = c.link_na_pasta_do_app ? p.app(kEditor) : p.versao(kEditor, "1.0.0");
    const fs::path fora = p.base() / "fora";
    fs::rename(link, fora);
    fs::create_directory_symlink(fora, link);
    teste::gravar(fora / "meu.txt", "do usuário");
    const teste::FotoDaInstalacao antes = p.foto_dos_apps();

    auto r = p.servico().reparar(kEditor);

    EXPECT_EQ(erro_de(r), c.erro);
    EXPECT_EQ(teste::ler(fora / "meu.txt"), "do usuário") << "the link's target is untouched";
    EXPECT_TRUE(p.em_preparo().empty());
    if (c.erro) {
      EXPECT_EQ(p.foto_dos_apps(), antes);
      EXPECT_NE(p.linhas_de_erros().back().find("pasta do app é um link"), std::string::npos);
      continue;
    }
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(teste::ler(link / "editor.exe"), "MZ editor 1.0.0");
    EXPECT_EQ(p.nomes_em(p.app(kEditor) / "versoes"), std::vector<std::string>{"1.0.0"});
  }
}

}  // namespace
}  // namespace lirno::apps::teste_instalacao
