// Tests: the set-up hook's decisions, the second-instance hand-over and the start-up
// threads, each over ports that write a trace; the threads against a temporary registry.
#include "src/aplicativo/configurar.hpp"

#include <gtest/gtest.h>

#include "src/aplicativo/segunda_instancia.hpp"
#include "src/aplicativo/tarefas_de_partida.hpp"
#include "src/comandos/contrato_json.hpp"
#include "tests/apoio/fachada_programavel.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::aplicativo {
namespace {

namespace fs = std::filesystem;
using programa::Modo;
using Rastro = std::vector<std::string>;

// Gancho answers each configuration port by appending a line to rastro. A test can make the tray
// fail, make the window with one label fail, or remove the monitor or the temporary folder.
struct Gancho {
  Rastro rastro;
  bool bandeja_constroi = true;
  std::string janela_falha;  // the label whose window cannot be made
  std::optional<janelas::Monitor> monitor = janelas::Monitor{1366, 768, 1.0};
  std::optional<fs::path> pasta = fs::path("/run/user/1000");
  // configurar_app sets this flag. It starts false, so a run that never builds the tray leaves it
  // false.
  std::atomic<bool> bandeja_ativa{false};

  PortasDaConfiguracao portas() {
    PortasDaConfiguracao p;
    // Trace form: "janela:<label> <page> <title> <width>x<height>", then " oculta" when the window
    // is not visible and " dados=<folder>" when a private data folder is given.
    p.criar_janela = [this](const janelas::DescricaoJanela& d) -> ResultadoDe<void, std::string> {
      std::string s = "janela:" + d.rotulo + " " + d.pagina + " " + d.titulo + " " +
                      std::to_string(static_cast<int>(d.tamanho.largura)) + "x" +
                      std::to_string(static_cast<int>(d.tamanho.altura)) +
                      (d.visivel ? "" : " oculta");
      if (d.pasta_de_dados) s += " dados=" + d.pasta_de_dados->string();
      rastro.push_back(s);
      // configurar_app must hand this error text back unchanged, as
      // JanelaQueNaoSeFazEncerraOGancho checks.
      if (d.rotulo == janela_falha) return std::string("sem janela");
      return {};
    };
    p.monitor = [this] { return monitor; };
    p.pasta_temporaria = [this] { return pasta; };
    p.criar_bandeja = [this] {
      rastro.push_back("bandeja");
      return bandeja_constroi;
    };
    p.mostrar_principal = [this] { rastro.push_back("mostrar"); };
    p.iniciar_verificacao_periodica = [this] { rastro.push_back("periodica"); };
    p.iniciar_parar_outros = [this] { rastro.push_back("parar-outros"); };
    p.iniciar_reregistrar = [this] { rastro.push_back("reregistrar"); };
    p.iniciar_pos_atualizacao = [this](const linha_de_comando::PosAtualizacao& pos) {
      rastro.push_back("pos:" + pos.versao + ":" + pos.token);
    };
    p.iniciar_mini = [this](const std::string& id) { rastro.push_back("mini:" + id); };
    return p;
  }
};

// The captures list, in order: a mini app id, a post-update request, a flag that starts the Normal
// window hidden, and the mode. Without a tray there is no periodic check, and a hidden start shows
// the window instead. A post-update start runs only the confirmation thread. Mini makes only its
// window and flow. Instalar and Desinstalar make only the installer window, with a private data
// folder, and Desinstalar ignores the post-update request.
TEST(ConfigurarApp, CadaPartidaSuasJanelasETarefas) {
  const linha_de_comando::PosAtualizacao pos{"1.2.0", "00112233445566778899aabbccddeeff"};
  struct Caso {
    const char* nome;
    CapturasConfiguracao c;
    bool bandeja_constroi;
    Rastro esperado;
    bool bandeja_ativa;
  };
  const std::string principal = "janela:principal /index.html Lirno Launcher 1100x608";
  const Caso casos[] = {
      {"normal",
       {std::nullopt, std::nullopt, false, Modo::Normal},
       true,
       {principal, "bandeja", "periodica", "parar-outros", "reregistrar"},
       true},
      {"normal sem bandeja",
       {std::nullopt, std::nullopt, false, Modo::Normal},
       false,
       {principal, "bandeja", "parar-outros", "reregistrar"},
       false},
      {"oculta com bandeja",
       {std::nullopt, std::nullopt, true, Modo::Normal},
       true,
       {principal + " oculta", "bandeja", "periodica", "parar-outros", "reregistrar"},
       true},
      {"oculta sem bandeja mostra a janela",
       {std::nullopt, std::nullopt, true, Modo::Normal},
       false,
       {principal + " oculta", "bandeja", "mostrar", "parar-outros", "reregistrar"},
       false},
      {"pos-atualizacao: so a confirmacao",
       {std::nullopt, pos, false, Modo::Normal},
       true,
       {principal, "bandeja", "periodica", "pos:1.2.0:00112233445566778899aabbccddeeff"},
       true},
      {"mini: nada mais",
       {"lntarso", std::nullopt, true, Modo::Normal},
       true,
       {"janela:mini /mini.html Lirno Launcher 420x220", "mini:lntarso"},
       false},
      {"instalar",
       {std::nullopt, std::nullopt, true, Modo::Instalar},
       true,
       {"janela:principal /instalador.html Instalação 760x560 "
        "dados=/run/user/1000/Lirno-Launcher-Setup-WebView"},
       false},
      {"desinstalar",
       {std::nullopt, pos, false, Modo::Desinstalar},
       true,
       {"janela:principal /instalador.html Desinstalação 760x560 "
        "dados=/run/user/1000/Lirno-Launcher-Setup-WebView"},
       false},
  };
  // Each case gets a fresh Gancho, so no trace or tray flag carries over from the previous case.
  for (const auto& c : casos) {
    Gancho g;
    g.bandeja_constroi = c.bandeja_constroi;
    EXPECT_TRUE(configurar_app(c.c, g.portas(), g.bandeja_ativa)) << c.nome;
    EXPECT_EQ(g.rastro, c.esperado) << c.nome;
    EXPECT_EQ(g.bandeja_ativa.load(), c.bandeja_ativa) << c.nome;
  }
}

// Covers a failed window in the mini, installer and catalog paths. In each, the trace holds only
// the failed window's line.
TEST(ConfigurarApp, JanelaQueNaoSeFazEncerraOGancho) {
  for (auto [capturas, rotulo] :
       {std::pair{CapturasConfiguracao{"lntarso", std::nullopt, false, Modo::Normal}, "mini"},
        std::pair{CapturasConfiguracao{std::nullopt, std::nullopt, false, Modo::Instalar},
                  "principal"},
        std::pair{CapturasConfiguracao{std::nullopt, std::nullopt, false, Modo::Normal},
                  "principal"}}) {
    Gancho g;
    g.janela_falha = rotulo;
    auto r = configurar_app(capturas, g.portas(), g.bandeja_ativa);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.erro(), "sem janela");
    EXPECT_EQ(g.rastro.size(), 1u) << "no tray, no flow, no thread after a failed window";
    EXPECT_FALSE(g.bandeja_ativa.load());
  }
}

// With no monitor the catalog window falls back to 1100x720 instead of 1100x608.
TEST(ConfigurarApp, SemMonitorNemPastaPrivada) {
  Gancho g;
  g.monitor.reset();
  g.pasta.reset();
  ASSERT_TRUE(configurar_app({std::nullopt, std::nullopt, false, Modo::Normal}, g.portas(),
                             g.bandeja_ativa));
  EXPECT_EQ(g.rastro.front(), "janela:principal /index.html Lirno Launcher 1100x720");
  Gancho i;
  i.pasta.reset();
  ASSERT_TRUE(configurar_app({std::nullopt, std::nullopt, false, Modo::Instalar}, i.portas(),
                             i.bandeja_ativa));
  // Without the private folder the installer shares the default browser data.
  EXPECT_EQ(i.rastro, (Rastro{"janela:principal /instalador.html Instalação 760x560"}));
}

// Two cases only bring the window forward: no arguments, or just the program path. A link or
// "--abrir" emits an entry and then shows the window. "--atualizar-app <id>", with or without
// "--esperar-pid", starts only the mini flow. A malformed "--atualizar-app" falls back to a later
// "--atualizar".
TEST(SegundaInstancia, PedidosEJanela) {
  struct Caso {
    const char* nome;
    linha_de_comando::Argumentos lista;
    Rastro esperado;
  };
  const Caso casos[] = {
      {"sem argumentos traz a janela", {"/x/lnlauncher-app.exe"}, {"mostrar"}},
      {"lista vazia", {}, {"mostrar"}},
      {"link atualizar",
       {"/x/lnlauncher-app.exe", "lirno-launcher://atualizar?app=lntarso"},
       {R"(entrada:{"acao":"atualizar","id":"lntarso"})", "mostrar"}},
      {"abrir sem erro",
       {"/x/lnlauncher-app.exe", "--abrir", "lntarso"},
       {R"(entrada:{"acao":"abrir","id":"lntarso"})", "mostrar"}},
      {"atualizar-app", {"/x/lnlauncher-app.exe", "--atualizar-app", "lntarso"}, {"mini:lntarso"}},
      {"atualizar-app com pid",
       {"/x/lnlauncher-app.exe", "--atualizar-app", "lntarso", "--esperar-pid", "4242"},
       {"mini:lntarso"}},
      {"atualizar-app malformado cai na busca",
       {"/x/lnlauncher-app.exe", "--atualizar-app", "lntarso", "--outro", "--atualizar", "lnselo"},
       {R"(entrada:{"acao":"atualizar","id":"lnselo"})", "mostrar"}},
      // The program path is never read as a request.
      {"caminho do programa", {"--atualizar", "lntarso"}, {"mostrar"}},
  };
  // A fresh trace and fresh ports per case, wired by reference to r.
  for (const auto& c : casos) {
    Rastro r;
    PortasDaSegundaInstancia p;
    p.iniciar_mini = [&](const std::string& id) { r.push_back("mini:" + id); };
    p.emitir_entrada = [&](const linha_de_comando::Entrada& e) {
      r.push_back("entrada:" + comandos::serializar_entrada(e));
    };
    p.mostrar_principal = [&] { r.push_back("mostrar"); };
    tratar_segunda_instancia(c.lista, p);
    EXPECT_EQ(r, c.esperado) << c.nome;
  }
}

// The start-up threads with an installed launcher in a temporary profile.
struct Instalacao {
  // The registry lives under the temporary root, so registry writes and reads stay inside this
  // profile.
  teste::PastaTemporaria raiz;
  plataforma::Registro registro{raiz / "registro"};
  LocaisDoLauncher locais;
  fs::path executavel;
  Rastro rastro;
  std::optional<LocaisDoLauncher> localizado;

  Instalacao() {
    locais.nome_produto = "Lirno Launcher";
    locais.pasta = raiz / "local" / "Lirno Launcher";
    locais.chave_desinstalar =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno Launcher";
    fs::create_directories(locais.pasta);
    teste::gravar(locais.pasta / "lnlauncher-app.exe", std::string(5000, 'x'));
    executavel = locais.pasta / "lnlauncher-app.exe";
    // Tests reset localizado to act as though no installed launcher was found.
    localizado = locais;
  }
  PortasDasTarefas portas() {
    PortasDasTarefas p;
    p.localizar_launcher = [this] { return localizado; };
    p.executavel = [this]() -> std::optional<fs::path> {
      // A cleared path stands for a process that cannot tell its own executable.
      if (executavel.empty()) return std::nullopt;
      return executavel;
    };
    // Uses the real exe_esta_na_pasta, so the Downloads case exercises the real folder check.
    p.exe_esta_na_pasta = [](const fs::path& pasta, const fs::path& exe) {
      return exe_esta_na_pasta(pasta, exe);
    };
    // Records the folder name and the pid, so the trace shows the 4242 set below.
    p.parar_outras_instancias = [this](const LocaisDoLauncher& l, std::uint32_t pid) {
      rastro.push_back("parar:" + l.pasta.filename().string() + ":" + std::to_string(pid));
    };
    p.registrar_launcher = [this](const LocaisDoLauncher&) { rastro.push_back("registrar"); };
    p.tamanho_do_arquivo = [](const fs::path& a) -> std::optional<std::uint64_t> {
      std::error_code ec;
      auto n = fs::file_size(a, ec);
      if (ec) return std::nullopt;
      return n;
    };
    p.registro = &registro;
    p.pid = 4242;
    p.terminar_processo = [this](int c) { rastro.push_back("terminar:" + std::to_string(c)); };
    return p;
  }
};

// There are three blocks. The installed copy stops the others with its own pid and then registers.
// A copy outside the install folder does neither. No located launcher, or no known executable
// path, also does nothing.
TEST(TarefasDePartida, SoOLauncherInstaladoParaOutrosEReregistra) {
  {
    Instalacao i;
    tarefa_parar_outros(i.portas());
    tarefa_reregistrar(i.portas());
    EXPECT_EQ(i.rastro, (Rastro{"parar:Lirno Launcher:4242", "registrar"}));
  }
  {
    // A copy in Downloads is not the installed launcher.
    Instalacao i;
    fs::create_directories(i.raiz / "Downloads");
    fs::copy_file(i.executavel, i.raiz / "Downloads" / "lnlauncher-app.exe");
    i.executavel = i.raiz / "Downloads" / "lnlauncher-app.exe";
    tarefa_parar_outros(i.portas());
    tarefa_reregistrar(i.portas());
    EXPECT_TRUE(i.rastro.empty());
  }
  {
    Instalacao i;
    i.localizado.reset();
    tarefa_parar_outros(i.portas());
    tarefa_reregistrar(i.portas());
    i.localizado = i.locais;
    i.executavel.clear();
    tarefa_parar_outros(i.portas());
    tarefa_reregistrar(i.portas());
    EXPECT_TRUE(i.rastro.empty());
  }
}

TEST(TarefasDePartida, PosAtualizacao) {
  using plataforma::Colmeia;
  using plataforma::ValorRegistro;
  const std::string token = "00112233445566778899aabbccddeeff";
  // Builds a façade whose swap confirmation checks its arguments and answers with resposta. An
  // empty resposta stands for a failed confirmation.
  auto fachada_que = [&](std::optional<bool> resposta) {
    auto f = std::make_shared<teste::FachadaProgramavel>();
    f->f_confirmar_troca = [resposta, token](
                               const std::string& v, const std::string& t,
                               const std::string& atual) -> servico::ResultadoComando<bool> {
      EXPECT_EQ(v, "1.2.0");
      EXPECT_EQ(t, token);
      // "1.0.0" is the running version passed in, not the "1.2.0" the update announced.
      EXPECT_EQ(atual, "1.0.0");  // its own running version, never the announced one
      if (!resposta) return ErroComando{"sistema", {}};
      return *resposta;
    };
    return f;
  };
  // Not confirmed, or the confirmation failed: the process gives way at once.
  for (std::optional<bool> resposta : {std::optional<bool>(false), std::optional<bool>()}) {
    Instalacao i;
    // The key exists but is empty, so the test proves nothing is written even where an entry could
    // take it.
    ASSERT_TRUE(i.registro.criar_chave(Colmeia::HKCU, i.locais.chave_desinstalar));
    tarefa_pos_atualizacao(i.portas(), *fachada_que(resposta), "1.2.0", token);
    // The process ends with code 0, with no registration and no registry change.
    EXPECT_EQ(i.rastro, (Rastro{"terminar:0"}));
    EXPECT_FALSE(i.registro.ler_valor(Colmeia::HKCU, i.locais.chave_desinstalar, "DisplayVersion"));
  }
  {
    // Confirmed: the Uninstall entry is brought up to date.
    Instalacao i;
    ASSERT_TRUE(i.registro.escrever_valor(Colmeia::HKCU, i.locais.chave_desinstalar,
                                          "DisplayVersion", ValorRegistro::sz("0.9.0")));
    tarefa_pos_atualizacao(i.portas(), *fachada_que(true), "1.2.0", token);
    EXPECT_EQ(i.rastro, (Rastro{"registrar"}));
    // The confirmed path writes the running version "1.0.0", not the announced "1.2.0", over the
    // old "0.9.0".
    EXPECT_EQ(*i.registro.ler_valor(Colmeia::HKCU, i.locais.chave_desinstalar, "DisplayVersion"),
              ValorRegistro::sz("1.0.0"));
    // 5000 >> 10 = 4: the executable's size divided by 1024 and rounded down.
    EXPECT_EQ(*i.registro.ler_valor(Colmeia::HKCU, i.locais.chave_desinstalar, "EstimatedSize"),
              ValorRegistro::dword(5000 >> 10));
  }
  {
    // Confirmed, but the user removed the entry: nothing is written, nothing created.
    Instalacao i;
    // No key was created here. Confirmation then neither registers nor creates the entry.
    tarefa_pos_atualizacao(i.portas(), *fachada_que(true), "1.2.0", token);
    EXPECT_TRUE(i.rastro.empty());
    EXPECT_FALSE(i.registro.chave_existe(Colmeia::HKCU, i.locais.chave_desinstalar));
  }
}

}  // namespace
}  // namespace lirno::aplicativo
