// Tests: what each command does and answers, over a recording service, shell and
// installer, in a temporary profile and registry.
#include <gtest/gtest.h>

#include "nucleo/base/configuracao.hpp"
#include "plataforma/registro.hpp"
#include "src/comandos/contexto.hpp"
#include "src/comandos/contrato_json.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/comandos/mundo.hpp"

namespace lirno::comandos {
namespace {

using Json = nlohmann::json;
using programa::Modo;
using teste::escrito;
using teste::Mundo;
using V = std::vector<std::string>;

// The answer that every command gives for a "sistema" error: that code with an empty id list.
const std::string kSistema = R"(rejeita {"codigo":"sistema","ids":[]})";

// The install folder the tests expect, built under the temporary environment's root. The same path
// appears as "pasta" in the modo_janela answers.
std::string pasta_instalacao(const Mundo& m) {
  return (m.ambiente.raiz() / "local" / "Lirno Launcher").string();
}

TEST(ComandosDaFachada, UmaOperacaoCadaArgumentosComoVieram) {
  // Each case gives a command, its JSON arguments, the one call the recording service must log,
  // and the expected answer. "visao" stands for the serialized view that the service returns.
  struct Caso {
    std::string comando;
    Json args;
    std::string chamada;
    std::string resposta;  // "visao": the service's view
  };
  const std::vector<Caso> casos = {
      {"visao", {{"atualizar", true}}, "visao(true)", "visao"},
      {"instalar",
       {{"id", "lntarso"}, {"confirmou", {"lnbase", "lnbase"}}},
       "instalar(lntarso,[lnbase,lnbase])",
       "visao"},
      // Texts go on untouched: the service decides what they mean.
      {"atualizar", {{"id", " LnTarso "}}, "atualizar( LnTarso )", "visao"},
      {"abrir", {{"id", "lntarso"}}, "abrir(lntarso)", "visao"},
      {"reparar", {{"id", "lntarso"}}, "reparar(lntarso)", "visao"},
      {"desinstalar", {{"id", "lntarso"}}, "desinstalar(lntarso)", "visao"},
      {"abrir_instalador", {{"id", "lntarso"}}, "abrir_instalador(lntarso)", "visao"},
      {"atualizar_todos", Json::object(), "atualizar_todos()", "visao"},
      {"ver_link",
       {{"id", "lntarso"}, {"qual", "qualquer"}},
       "ver_link(lntarso,qualquer)",
       R"(resolve {"host":"lirno.com.br","url":"https://lirno.com.br/lntarso"})"},
      {"abrir_link",
       {{"id", "lntarso"}, {"qual", "site"}},
       "abrir_link(lntarso,site)",
       "resolve null"},
      {"mostrar_pasta", {{"id", "lntarso"}}, "mostrar_pasta(lntarso)", "resolve null"},
      {"apps_automaticos_definir",
       {{"ligado", false}},
       "apps_automaticos_definir(false)",
       "resolve null"},
      {"abrir_pasta_do_registro", Json::object(), "abrir_pasta_do_registro()", "resolve null"},
      {"preparar_launcher", Json::object(), "preparar_launcher()",
       R"(resolve "/preparo/lnlauncher-app.exe")"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando);
    // A fresh world per case, so neither recorded calls nor injected errors carry over between
    // commands.
    Mundo m;
    const std::string r = escrito(m.chamar(c.comando, c.args));
    EXPECT_EQ(r, c.resposta == "visao" ? "resolve " + serializar_visao(m.fachada->visao_de_resposta)
                                       : c.resposta);
    // Exactly one service call, with the arguments untouched. The duplicated "lnbase" stays twice,
    // and " LnTarso " is neither trimmed nor lowercased.
    EXPECT_EQ(m.fachada->chamadas(), V{c.chamada});
    // Each family member answers the service's error as it came.
    Mundo falha;
    // The service's error map is keyed by operation name, taken from the logged call up to "(".
    // For example, "instalar(lntarso,[lnbase,lnbase])" gives "instalar".
    falha.fachada->erros[c.chamada.substr(0, c.chamada.find('('))] = {"app-desconhecido", {}};
    EXPECT_EQ(escrito(falha.chamar(c.comando, c.args)),
              R"(rejeita {"codigo":"app-desconhecido","ids":[]})");
  }
}

TEST(ComandosDaFachada, ErrosComIdsELinkSemHost) {
  Mundo m;
  // The error's ids are passed on in the order the service gave them.
  m.fachada->erros["instalar"] = {"confirmacao-necessaria", {"lnbase", "lnassinador"}};
  EXPECT_EQ(escrito(m.chamar("instalar", {{"id", "lntarso"}, {"confirmou", Json::array()}})),
            R"(rejeita {"codigo":"confirmacao-necessaria","ids":["lnbase","lnassinador"]})");
  // A link whose host is empty still resolves, with "host":"" next to the URL.
  m.fachada->link = {"", "mailto:contato@lirno.com.br"};
  EXPECT_EQ(escrito(m.chamar("ver_link", {{"id", "lntarso"}, {"qual", "site"}})),
            R"(resolve {"host":"","url":"mailto:contato@lirno.com.br"})");
}

TEST(ComandosDaFachada, ServicoNaoConfigurado) {
  Mundo m;
  // With the unconfigured service, operations reject as "nao-configurado". Queries answer empty
  // values instead: a null reason, "" for the log, and a view whose status is "sem-lista". The
  // first 30 characters cover exactly that status prefix.
  m.montagem.fachada = std::make_shared<servico::NaoConfigurado>();
  const std::string nao = R"(rejeita {"codigo":"nao-configurado","ids":[]})";
  EXPECT_EQ(escrito(m.chamar("instalar", {{"id", "lntarso"}, {"confirmou", Json::array()}})), nao);
  EXPECT_EQ(escrito(m.chamar("preparar_launcher")), nao);
  EXPECT_EQ(escrito(m.chamar("motivo_da_ultima_falha")), "resolve null");
  EXPECT_EQ(escrito(m.chamar("texto_do_registro")), R"(resolve "")");
  EXPECT_EQ(escrito(m.chamar("visao", {{"atualizar", true}})).substr(0, 30),
            R"(resolve {"status":"sem-lista",)");
}

TEST(Montagem, DaAplicacaoQueAPartidaEntrega) {
  teste::AmbienteDeTeste ambiente;
  programa::Aplicacao app;
  app.modo = Modo::Desinstalar;
  app.tela = "";
  app.pendente = linha_de_comando::Entrada{linha_de_comando::Acao::Atualizar, "lntarso", {}};
  app.fachada = std::make_shared<servico::NaoConfigurado>();
  // Builds the context the way startup would, from an application and its argument list.
  const auto contexto = criar_contexto(montagem_da_aplicacao(app, {"--desinstalar"}));
  // The same service object is shared, not copied, so pointer equality holds.
  EXPECT_EQ(contexto->fachada, app.fachada);
  EXPECT_EQ(contexto->sistema.argumentos, V{"--desinstalar"});
  EXPECT_FALSE(contexto->sistema.executavel.empty());
  std::vector<std::string> respostas;
  // The pending entry is read twice. The third answer in the list below shows that the second read
  // finds nothing.
  for (const char* comando : {"modo_janela", "entrada_pendente", "entrada_pendente"})
    invocar(contexto, {"principal", "principal", true, comando, Json::object()},
            Resposta([&](Desfecho d) { respostas.push_back(escrito(d)); }));
  // The system's own ports: the folders come from the environment and the user's registry.
  const std::string pasta = (ambiente.raiz() / "local" / "Lirno Launcher").string();
  // An empty "tela" stays "" in the answer. Only an unset screen appears as null, as in
  // ModoJanela.
  EXPECT_EQ(respostas,
            (V{R"(resolve {"modo":"desinstalar","so":"windows","versao":"1.0.0","pasta":)" +
                   Json(pasta).dump() + R"(,"menu":"Lirno","tela":""})",
               R"(resolve {"acao":"atualizar","id":"lntarso"})", "resolve null"}));
}

TEST(Sincronos, EntradaPendenteUmaVez) {
  Mundo m;
  m.montagem.pendente =
      linha_de_comando::Entrada{linha_de_comando::Acao::Abrir, "lntarso", "em-uso"};
  // The first read hands out the pending entry and clears it. A world that never had one answers
  // null too.
  EXPECT_EQ(escrito(m.chamar("entrada_pendente")),
            R"(resolve {"acao":"abrir","id":"lntarso","erro":"em-uso"})");
  EXPECT_EQ(escrito(m.chamar("entrada_pendente")), "resolve null");
  Mundo sem;
  EXPECT_EQ(escrito(sem.chamar("entrada_pendente")), "resolve null");
}

TEST(Sincronos, ModoJanela) {
  Mundo m(Modo::Desinstalar);
  m.montagem.tela = "confirmar";
  EXPECT_EQ(escrito(m.chamar("modo_janela")),
            R"(resolve {"modo":"desinstalar","so":"windows","versao":"1.0.0","pasta":)" +
                Json(pasta_instalacao(m)).dump() + R"(,"menu":"Lirno","tela":"confirmar"})");
  // Without the user's local application data folder: an empty folder, the rest as ever.
  Mundo sem(Modo::Normal);
  // An empty LOCALAPPDATA yields "pasta":"" instead of a rejection. The other fields stay the
  // same.
  sem.ambiente.definir("LOCALAPPDATA", "");
  EXPECT_EQ(escrito(sem.chamar("modo_janela")),
            R"(resolve {"modo":"normal","so":"windows","versao":"1.0.0","pasta":"","menu":"Lirno",)"
            R"("tela":null})");
}

TEST(Sincronos, AutoiniciarEstadoLeOValorRun) {
  const std::string run = std::string(plataforma::chave::kRun);
  struct Caso {
    const char* nome;
    std::function<std::optional<plataforma::ValorRegistro>(const std::string& exe)> valor;
    bool esperado;
  };
  // The state is true only for a Run value naming this install's executable. Both the quoted form
  // with "--bandeja" and an expandable bare path count. Another folder, the same path in upper
  // case (so the match is case sensitive), or a DWORD all count as off.
  const std::vector<Caso> casos = {
      {"sem valor", [](const std::string&) { return std::nullopt; }, false},
      {"o valor que o launcher escreve",
       [](const std::string& exe) {
         return plataforma::ValorRegistro::sz("\"" + exe + "\" --bandeja");
       },
       true},
      {"expansivel",
       [](const std::string& exe) { return plataforma::ValorRegistro::expand_sz(exe); }, true},
      {"outra pasta",
       [](const std::string&) {
         return plataforma::ValorRegistro::sz("\"/outra/lnlauncher-app.exe\"");
       },
       false},
      {"outra caixa",
       [](const std::string& exe) {
         std::string e = exe;
         for (char& ch : e) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return plataforma::ValorRegistro::sz(e);
       },
       false},
      {"numero", [](const std::string&) { return plataforma::ValorRegistro::dword(1); }, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Mundo m;
    const std::string exe = pasta_instalacao(m) + "/lnlauncher-app.exe";
    // The case with no value writes nothing, so the Run value stays absent.
    if (auto v = c.valor(exe)) {
      ASSERT_TRUE(plataforma::Registro::do_usuario()
                      .escrever_valor(plataforma::Colmeia::HKCU, run, "Lirno Launcher", *v)
                      .ok());
    }
    EXPECT_EQ(escrito(m.chamar("autoiniciar_estado")),
              std::string("resolve ") + (c.esperado ? "true" : "false"));
  }
}

TEST(Sincronos, AutoiniciarDefinir) {
  Mundo m;
  EXPECT_EQ(escrito(m.chamar("autoiniciar_definir", {{"ativo", false}})), "resolve null");
  EXPECT_EQ(escrito(m.chamar("autoiniciar_estado")), "resolve false");
  EXPECT_EQ(escrito(m.chamar("autoiniciar_definir", {{"ativo", true}})), "resolve null");
  EXPECT_EQ(escrito(m.chamar("autoiniciar_estado")), "resolve true");
  // The autostart port is called once per request, in order, with the requested value.
  EXPECT_EQ(m.rastro(), (V{"autoinicio false", "autoinicio true"}));

  Mundo recusado;
  recusado.autoinicio_aceito = false;
  EXPECT_EQ(escrito(recusado.chamar("autoiniciar_definir", {{"ativo", true}})), kSistema);
  Mundo sem_locais;
  // An empty APPDATA, not LOCALAPPDATA, is what makes this command refuse before calling the port,
  // as the empty trace shows.
  sem_locais.ambiente.definir("APPDATA", "");
  EXPECT_EQ(escrito(sem_locais.chamar("autoiniciar_definir", {{"ativo", true}})), kSistema);
  EXPECT_TRUE(sem_locais.rastro().empty());
  Mundo sem_porta;
  // A world with no autostart port answers "sistema" instead of failing.
  sem_porta.montagem.instalacao.definir_autoinicio = nullptr;
  EXPECT_EQ(escrito(sem_porta.chamar("autoiniciar_definir", {{"ativo", true}})), kSistema);
}

TEST(Sincronos, PrimeiroUsoDaBandeja) {
  const std::string marca = "Software\\Lirno\\Lirno Launcher";
  struct Caso {
    const char* nome;
    std::optional<plataforma::ValorRegistro> antes;
    bool resposta;
  };
  // Only an absent flag, or one that is not a DWORD, counts as first use. Then autostart is turned
  // on and the flag is rewritten as DWORD 1. Any DWORD, zero included, answers false and leaves
  // the value as it was.
  const std::vector<Caso> casos = {
      {"primeira vez", std::nullopt, true},
      {"texto no lugar do numero", plataforma::ValorRegistro::sz("1"), true},
      {"zero", plataforma::ValorRegistro::dword(0), false},
      {"um", plataforma::ValorRegistro::dword(1), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Mundo m;
    auto registro = plataforma::Registro::do_usuario();
    if (c.antes) {
      ASSERT_TRUE(
          registro.escrever_valor(plataforma::Colmeia::HKCU, marca, "BandejaApresentada", *c.antes)
              .ok());
    }
    EXPECT_EQ(escrito(m.chamar("primeiro_uso_bandeja")),
              std::string("resolve ") + (c.resposta ? "true" : "false"));
    EXPECT_EQ(m.rastro(), c.resposta ? V{"autoinicio true"} : V{});
    const auto depois = registro.ler_valor(plataforma::Colmeia::HKCU, marca, "BandejaApresentada");
    ASSERT_TRUE(depois.ok());
    // For the false cases c.antes is always set, since the only nullopt case answers true.
    EXPECT_EQ(*depois, c.resposta ? plataforma::ValorRegistro::dword(1) : *c.antes);
    // Every later call, in this process or after a new start, answers false.
    EXPECT_EQ(escrito(m.chamar("primeiro_uso_bandeja")), "resolve false");
    // After a simulated restart the answer is still false, so it rests on the stored flag and not
    // on memory in the process.
    m.nova_partida();
    EXPECT_EQ(escrito(m.chamar("primeiro_uso_bandeja")), "resolve false");
  }
  Mundo sem_locais;
  // Without LOCALAPPDATA the answer is false, and autostart is not touched.
  sem_locais.ambiente.definir("LOCALAPPDATA", "");
  EXPECT_EQ(escrito(sem_locais.chamar("primeiro_uso_bandeja")), "resolve false");
  EXPECT_TRUE(sem_locais.rastro().empty());
}

TEST(Sincronos, MotivoERegistro) {
  Mundo m;
  EXPECT_EQ(escrito(m.chamar("motivo_da_ultima_falha")), "resolve null");
  m.fachada->motivo = "A atualização do launcher falhou: \"x\".";
  // The reason is passed through as JSON text, with its quotes escaped.
  EXPECT_EQ(escrito(m.chamar("motivo_da_ultima_falha")),
            R"(resolve "A atualização do launcher falhou: \"x\".")");
  m.fachada->registro = "1700000000 op=instalar\nlinha 2";
  // The log text comes back as one JSON string, with the newline escaped as \n.
  EXPECT_EQ(escrito(m.chamar("texto_do_registro")), R"(resolve "1700000000 op=instalar\nlinha 2")");
}

TEST(Sincronos, FecharArrastarESair) {
  const std::string exe = "/tmp/Lirno-Launcher-Desinstalar-x/Desinstalar.exe";
  struct Caso {
    Modo modo;
    std::string comando;
    std::function<void(Mundo&)> ajustar;
    std::string resposta;
    V rastro;
  };
  // Closing and dragging work only in the installer and uninstaller windows. In Normal mode they
  // answer "sistema" and record nothing. Closing the uninstaller first asks to remove its own
  // executable, except when that path is empty. A refused drag still records the attempt. When the
  // exit cannot be delivered, "encerrar 0" follows "sair 0".
  const std::vector<Caso> casos = {
      {Modo::Normal, "fechar_janela", nullptr, kSistema, {}},
      {Modo::Instalar, "fechar_janela", nullptr, "resolve null", {"sair 0"}},
      {Modo::Desinstalar,
       "fechar_janela",
       nullptr,
       "resolve null",
       {"remover-desinstalador " + exe, "sair 0"}},
      {Modo::Desinstalar,
       "fechar_janela",
       [](Mundo& m) { m.montagem.sistema.executavel.clear(); },
       "resolve null",
       {"sair 0"}},
      {Modo::Normal, "arrastar_janela", nullptr, kSistema, {}},
      {Modo::Instalar, "arrastar_janela", nullptr, "resolve null", {"arrastar principal"}},
      {Modo::Desinstalar,
       "arrastar_janela",
       [](Mundo& m) { m.arrastar_aceito = false; },
       kSistema,
       {"arrastar principal"}},
      {Modo::Normal, "sair_do_launcher", nullptr, "resolve null", {"sair 0"}},
      // An event loop that cannot be asked: the process ends at once, with 0.
      {Modo::Normal,
       "sair_do_launcher",
       [](Mundo& m) { m.saida_entregue = false; },
       "resolve null",
       {"sair 0", "encerrar 0"}},
      {Modo::Instalar, "atualizar_bandeja", nullptr, "resolve null", {"bandeja"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando + " " + std::string(programa::nome_do_modo(c.modo)));
    Mundo m(c.modo);
    if (c.ajustar) c.ajustar(m);
    EXPECT_EQ(escrito(m.chamar(c.comando)), c.resposta);
    EXPECT_EQ(m.rastro(), c.rastro);
    // Every exit went through the barrier, which is closed from then on.
    const bool saiu = std::find(c.rastro.begin(), c.rastro.end(), "sair 0") != c.rastro.end();
    // The barrier is closed exactly when an exit was recorded, and stays open otherwise.
    EXPECT_EQ(m.barreira.fechada(), saiu);
  }
}

TEST(Mini, EstadoEFechamentoSoDepoisDoFim) {
  Mundo m;
  auto& c = m.contexto();
  // With no flow, the mini state is an empty name with a null stage and end.
  EXPECT_EQ(escrito(m.chamar("mini_estado", Json::object(), "mini")),
            R"(resolve {"nome":"","estagio":null,"fim":null})");
  // No flow: "Fechar" does nothing.
  EXPECT_EQ(escrito(m.chamar("mini_fechar", Json::object(), "mini")), "resolve null");
  EXPECT_TRUE(m.rastro().empty());

  // Only one flow is accepted at a time, so a second aceitar fails while the first is still held.
  ASSERT_TRUE(c.mini.aceitar("lntarso", true));
  EXPECT_FALSE(c.mini.aceitar("lnoutro", false));
  EXPECT_EQ(escrito(m.chamar("mini_estado", Json::object(), "mini")),
            R"(resolve {"nome":"lntarso","estagio":"esperando","fim":null})");
  c.mini.definir_nome("Tarso");
  // Stage 1 is reported as "atualizando". Before any mark the stage reads "esperando".
  c.mini.marcar_estagio(1);
  // The update still runs: "Fechar" neither frees the flow nor ends the process.
  EXPECT_EQ(escrito(m.chamar("mini_fechar", Json::object(), "mini")), "resolve null");
  EXPECT_TRUE(m.rastro().empty());
  EXPECT_TRUE(c.mini.ocupado());
  EXPECT_FALSE(c.mini.aceitar("lnoutro", false));

  c.mini.definir_fim(servico::FimMini{servico::FimMini::Falhou{"sem-internet", "", true}});
  EXPECT_EQ(escrito(m.chamar("mini_estado", Json::object(), "mini")),
            R"(resolve {"nome":"Tarso","estagio":"atualizando","fim":{"resultado":"falhou",)"
            R"("codigo":"sem-internet","motivo":"","reaberto":true}})");
  // Once an end is set, closing frees the flow. Because this flow was accepted with true, closing
  // also exits the process ("sair 0").
  EXPECT_EQ(escrito(m.chamar("mini_fechar", Json::object(), "mini")), "resolve null");
  EXPECT_EQ(m.rastro(), (V{"fechar-mini", "sair 0"}));
  EXPECT_FALSE(c.mini.ocupado());
  // A second "Fechar" finds no flow to end.
  EXPECT_EQ(escrito(m.chamar("mini_fechar", Json::object(), "mini")), "resolve null");
  EXPECT_EQ(m.rastro().size(), 2u);

  // A flow handed over from a second launch ends without ending the launcher; the last
  // flow's state stays readable until the next flow starts.
  ASSERT_TRUE(c.mini.aceitar("lnoutro", false));
  c.mini.definir_fim(servico::FimMini{servico::FimMini::NaoFechou{}});
  EXPECT_EQ(escrito(m.chamar("mini_fechar", Json::object(), "mini")), "resolve null");
  EXPECT_EQ(m.rastro(), (V{"fechar-mini", "sair 0", "fechar-mini"}));
  EXPECT_EQ(escrito(m.chamar("mini_estado", Json::object(), "mini")),
            R"(resolve {"nome":"lnoutro","estagio":"esperando","fim":{"resultado":"nao-fechou"}})");
  // The flow's own close after "atualizado" needs no outcome check.
  ASSERT_TRUE(c.mini.aceitar("lntarso", false));
  // Called directly, fechar_mini returns true while a flow is held and false once none is left. No
  // end needs to be set.
  EXPECT_TRUE(fechar_mini(c));
  EXPECT_FALSE(fechar_mini(c));
}

TEST(Instalador, ModoErradoRespondeSistemaSemFazerNada) {
  struct Caso {
    Modo modo;
    std::string comando;
    Json args;
  };
  const std::vector<Caso> casos = {
      {Modo::Normal, "instalar_launcher", Json::object()},
      {Modo::Desinstalar, "instalar_launcher", Json::object()},
      {Modo::Normal, "desinstalar_launcher", {{"removerProgramas", true}}},
      {Modo::Instalar, "desinstalar_launcher", {{"removerProgramas", false}}},
      {Modo::Normal, "concluir_instalacao", {{"atalho", true}, {"abrir", true}}},
      {Modo::Desinstalar, "concluir_instalacao", {{"atalho", false}, {"abrir", false}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando + " " + std::string(programa::nome_do_modo(c.modo)));
    Mundo m(c.modo);
    int tarefas = 0;
    // The counter proves that neither task runs when the window mode is wrong.
    m.montagem.instalacao.tarefa_instalar_launcher = [&](const Progresso& p) {
      ++tarefas;
      p("copiando", 8);
      return ResultadoDe<void, ErroComando>();
    };
    m.montagem.instalacao.tarefa_desinstalar_launcher =
        [&](const Progresso& p, std::shared_ptr<servico::Fachada>, bool) {
          ++tarefas;
          p("atalhos", 10);
          return ResultadoDe<void, ErroComando>();
        };
    EXPECT_EQ(escrito(m.chamar(c.comando, c.args)), kSistema);
    EXPECT_EQ(tarefas, 0);
    EXPECT_TRUE(m.rastro().empty());
  }
}

TEST(Instalador, EtapasViramEventos) {
  Mundo m(Modo::Instalar);
  m.montagem.instalacao.tarefa_instalar_launcher = [](const Progresso& p) {
    // Every progress call becomes one "etapa" event, in call order. Repeated stage names are kept.
    for (auto [etapa, pct] : std::vector<std::pair<const char*, std::uint8_t>>{{"copiando", 8},
                                                                               {"copiando", 55},
                                                                               {"atalhos", 60},
                                                                               {"atalhos", 80},
                                                                               {"registro", 85},
                                                                               {"registro", 100}})
      p(etapa, pct);
    return ResultadoDe<void, ErroComando>();
  };
  EXPECT_EQ(escrito(m.chamar("instalar_launcher")), "resolve null");
  EXPECT_EQ(m.rastro(), (V{R"(evento etapa {"etapa":"copiando","pct":8})",
                           R"(evento etapa {"etapa":"copiando","pct":55})",
                           R"(evento etapa {"etapa":"atalhos","pct":60})",
                           R"(evento etapa {"etapa":"atalhos","pct":80})",
                           R"(evento etapa {"etapa":"registro","pct":85})",
                           R"(evento etapa {"etapa":"registro","pct":100})"}));

  // A failure answers its code after the stages it reached; a lost event changes nothing.
  Mundo falha(Modo::Desinstalar);
  std::shared_ptr<servico::Fachada> recebido;
  // The event emitter always throws. The answer must still come from the task's own result.
  falha.montagem.shell.emitir = [](std::string_view, std::string_view) {
    throw std::runtime_error("sem janela");
  };
  falha.montagem.instalacao.tarefa_desinstalar_launcher =
      [&](const Progresso& p, std::shared_ptr<servico::Fachada> s,
          bool remover) -> ResultadoDe<void, ErroComando> {
    // Captures the service handed to the task, so the test can compare it with the world's shared
    // one.
    recebido = s;
    p("atalhos", 10);
    if (remover) return ErroComando{"programas-abertos", {}};
    return {};
  };
  EXPECT_EQ(escrito(falha.chamar("desinstalar_launcher", {{"removerProgramas", true}})),
            R"(rejeita {"codigo":"programas-abertos","ids":[]})");
  // The uninstall removes the apps through the one shared service.
  EXPECT_EQ(recebido, falha.fachada);

  // Until the installer module is wired in, the tasks answer "sistema".
  Mundo sem(Modo::Instalar);
  // A default world has no install tasks, so both commands answer "sistema".
  EXPECT_EQ(escrito(sem.chamar("instalar_launcher")), kSistema);
  Mundo sem_des(Modo::Desinstalar);
  EXPECT_EQ(escrito(sem_des.chamar("desinstalar_launcher", {{"removerProgramas", false}})),
            kSistema);
}

TEST(Instalador, ConcluirInstalacao) {
  struct Caso {
    const char* nome;
    bool atalho;
    bool abrir;
    std::function<void(Mundo&)> ajustar;
    bool sucesso;
    std::function<V(const std::string& exe, const std::string& lnk)> rastro;
  };
  // The shortcut comes first, then the launch, then the exit. A shortcut that fails to write is
  // ignored and the command still succeeds. A failed launch answers "sistema" and skips the exit.
  // An empty LOCALAPPDATA refuses before any step.
  const std::vector<Caso> casos = {
      {"nada", false, false, nullptr, true, [](auto&, auto&) { return V{"sair 0"}; }},
      {"atalho", true, false, nullptr, true,
       [](auto& exe, auto& lnk) {
         return V{"atalho " + lnk + " -> " + exe + " (Lirno Launcher)", "sair 0"};
       }},
      {"atalho que falha", true, false, [](Mundo& m) { m.atalho_escrito = false; }, true,
       [](auto& exe, auto& lnk) {
         return V{"atalho " + lnk + " -> " + exe + " (Lirno Launcher)", "sair 0"};
       }},
      {"abrir", false, true, nullptr, true,
       [](auto& exe, auto&) {
         return V{"iniciar " + exe, "sair 0"};
       }},
      {"abrir sem o executavel", true, true, [](Mundo& m) { m.programa_inicia = false; }, false,
       [](auto& exe, auto& lnk) {
         return V{"atalho " + lnk + " -> " + exe + " (Lirno Launcher)", "iniciar " + exe};
       }},
      {"sem locais", true, true, [](Mundo& m) { m.ambiente.definir("LOCALAPPDATA", ""); }, false,
       [](auto&, auto&) { return V{}; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Mundo m(Modo::Instalar);
    if (c.ajustar) c.ajustar(m);
    const std::string exe = pasta_instalacao(m) + "/lnlauncher-app.exe";
    const std::string lnk = (m.ambiente.raiz() / "mesa" / "Lirno Launcher.lnk").string();
    EXPECT_EQ(escrito(m.chamar("concluir_instalacao", {{"atalho", c.atalho}, {"abrir", c.abrir}})),
              c.sucesso ? "resolve null" : kSistema);
    EXPECT_EQ(m.rastro(), c.rastro(exe, lnk));
  }
}

}  // namespace
}  // namespace lirno::comandos

namespace lirno::comandos {
namespace {

// The assembled application reaches the real installer module: its autostart port writes
// and deletes the user's Run value, and its desktop shortcut is the product's link.
TEST(MontagemDaAplicacao, PortaDaInstalacaoEOModuloReal) {
  teste::AmbienteDeTeste amb;
  // Needs the temporary environment above to find the install locations.
  const auto locais = localizar_launcher();
  ASSERT_TRUE(locais);
  programa::Aplicacao app;
  const Montagem m = montagem_da_aplicacao(app, {});
  ASSERT_TRUE(m.instalacao.tarefa_instalar_launcher);
  ASSERT_TRUE(m.instalacao.tarefa_desinstalar_launcher);
  EXPECT_EQ(m.instalacao.atalho_area_de_trabalho(*locais).filename(), "Lirno Launcher.lnk");
  const auto registro = plataforma::Registro::do_usuario();
  // Turning autostart on writes the Run value. Turning it off deletes it, so the last read fails.
  ASSERT_TRUE(m.instalacao.definir_autoinicio(*locais, true).ok());
  EXPECT_TRUE(
      registro.ler_valor(plataforma::Colmeia::HKCU, locais->chave_run, "Lirno Launcher").ok());
  ASSERT_TRUE(m.instalacao.definir_autoinicio(*locais, false).ok());
  EXPECT_FALSE(
      registro.ler_valor(plataforma::Colmeia::HKCU, locais->chave_run, "Lirno Launcher").ok());
}

}  // namespace
}  // namespace lirno::comandos
