// Tests: the one entry of the pages' calls: which window may call what, the argument
// refusals with their exact texts, and the answer that always comes exactly once.
#include "src/comandos/despachante.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "tests/comandos/mundo.hpp"

namespace lirno::comandos {
namespace {

using Json = nlohmann::json;
using teste::escrito;
using teste::Mundo;

// Every command key the dispatcher knows; the permission test treats membership in this list as
// "is a command" and adds plugin keys and unknown names around it.
const std::vector<std::string> kComandos = {
    "abrir",
    "abrir_instalador",
    "abrir_link",
    "abrir_pasta_do_registro",
    "apps_automaticos_definir",
    "arrastar_janela",
    "atualizar",
    "atualizar_bandeja",
    "atualizar_launcher",
    "atualizar_todos",
    "autoiniciar_definir",
    "autoiniciar_estado",
    "concluir_instalacao",
    "desinstalar",
    "desinstalar_launcher",
    "entrada_pendente",
    "fechar_janela",
    "instalar",
    "instalar_launcher",
    "mini_estado",
    "mini_fechar",
    "modo_janela",
    "mostrar_pasta",
    "motivo_da_ultima_falha",
    "preparar_launcher",
    "primeiro_uso_bandeja",
    "reparar",
    "sair_do_launcher",
    "texto_do_registro",
    "ver_link",
    "visao",
};

// Arguments every command accepts.
Json argumentos_validos(const std::string& comando) {
  // Commands whose arguments carry keys of their own; the static map is built once and shared by
  // every test.
  static const std::map<std::string, Json> args = {
      {"visao", {{"atualizar", false}}},
      {"instalar", {{"id", "lntarso"}, {"confirmou", Json::array()}}},
      {"ver_link", {{"id", "lntarso"}, {"qual", "site"}}},
      {"abrir_link", {{"id", "lntarso"}, {"qual", "site"}}},
      {"apps_automaticos_definir", {{"ligado", true}}},
      {"autoiniciar_definir", {{"ativo", false}}},
      {"concluir_instalacao", {{"atalho", false}, {"abrir", false}}},
      {"desinstalar_launcher", {{"removerProgramas", false}}},
  };
  // Lookup order: an entry in the map, then the commands that take only an id, then an empty
  // object; e.g. "reparar" misses the map and gets {"id":"lntarso"}.
  if (auto it = args.find(comando); it != args.end()) return it->second;
  for (const char* com_id :
       {"atualizar", "abrir", "reparar", "desinstalar", "abrir_instalador", "mostrar_pasta"})
    if (comando == com_id) return {{"id", "lntarso"}};
  return Json::object();
}

std::string recusa(const std::string& chave) {
  // E.g. recusa("visao") gives "rejeita-texto Command visao not allowed by ACL".
  return "rejeita-texto Command " + chave + " not allowed by ACL";
}

TEST(PermissaoNaEntrada, CadaJanelaCadaChave) {
  // Every command, the two admitted plugin keys, three refused plugin keys, an unknown name, a
  // wrong-case name and the empty key, each tried from four window labels.
  std::vector<std::string> chaves = kComandos;
  chaves.insert(chaves.end(),
                {"plugin:app|version", "plugin:event|listen", "plugin:event|emit",
                 "plugin:event|unlisten", "plugin:window|close", "inexistente", "Visao", ""});
  for (const std::string janela : {"principal", "mini", "outra", ""}) {
    Mundo m;
    for (const std::string& chave : chaves) {
      SCOPED_TRACE(janela + " " + chave);
      // Counts are taken before each call, so every key is judged by its own change and not by
      // earlier calls in the same world.
      const auto chamadas_antes = m.fachada->chamadas().size();
      const auto rastro_antes = m.rastro().size();
      const std::string r = escrito(m.chamar(chave, argumentos_validos(chave), janela));
      const bool do_mini = chave == "mini_estado" || chave == "mini_fechar";
      const bool comando = std::find(kComandos.begin(), kComandos.end(), chave) != kComandos.end();
      // The main window gets every command except the two mini ones, plus plugin:app|version and
      // plugin:event|listen; the mini window gets only mini_estado and mini_fechar; "outra" and
      // the empty label get nothing, and "Visao" is refused because matching is case-sensitive.
      const bool admitida = (janela == "principal" && comando && !do_mini) ||
                            (janela == "principal" && chave == "plugin:app|version") ||
                            (janela == "principal" && chave == "plugin:event|listen") ||
                            (janela == "mini" && do_mini);
      if (!admitida) {
        EXPECT_EQ(r, recusa(chave));
        // A refused call leaves no trace: no service call, no port asked.
        EXPECT_EQ(m.fachada->chamadas().size(), chamadas_antes);
        EXPECT_EQ(m.rastro().size(), rastro_antes);
      } else if (chave == "plugin:app|version") {
        // The version plugin answers with its own fixed value, not a command result.
        EXPECT_EQ(r, "resolve \"0.1.0\"");
      } else if (chave == "plugin:event|listen") {
        EXPECT_EQ(r, "resolve null");
      } else {
        // Admitted and run: an answer of the command itself, never a refusal text.
        EXPECT_FALSE(r.starts_with("rejeita-texto")) << r;
      }
    }
  }
}

TEST(PermissaoNaEntrada, PaginaDeForaNaoChamaNada) {
  for (const std::string& chave : {std::string("visao"), std::string("plugin:app|version")}) {
    Mundo m;
    // With the third field false, the page-from-outside case the test names, even the main window
    // and an otherwise admitted key are refused and the service is never called.
    EXPECT_EQ(
        escrito(m.chamar({"principal", "principal", false, chave, argumentos_validos(chave)})),
        recusa(chave));
    EXPECT_TRUE(m.fachada->chamadas().empty());
  }
}

TEST(ArgumentosDaChamada, RecusasComOsTextosExatos) {
  // Each case gives the mode the world starts in, the arguments, the exact refusal (or empty when
  // the call must run) and the service calls expected, which stay empty whenever the arguments are
  // refused.
  struct Caso {
    programa::Modo modo;
    std::string comando;
    Json args;
    std::string resposta;  // exact, or empty: the call ran
    std::vector<std::string> chamadas;
  };
  const std::string p = "rejeita-texto invalid args ";
  // A null body counts as missing every key, so visao fails on atualizar while atualizar_todos,
  // which declares no key, runs; a wrong element inside confirmou is reported by its own value;
  // desinstalar_launcher reads the camelCase removerProgramas, so remover_programas counts as
  // absent.
  const std::vector<Caso> casos = {
      {programa::Modo::Normal,
       "autoiniciar_definir",
       Json::object(),
       p + "`ativo` for command `autoiniciar_definir`: command autoiniciar_definir missing "
           "required key ativo",
       {}},
      {programa::Modo::Normal,
       "autoiniciar_definir",
       {{"ativo", "true"}},
       p + "`ativo` for command `autoiniciar_definir`: invalid type: string \"true\", expected a "
           "boolean",
       {}},
      {programa::Modo::Normal,
       "visao",
       {{"atualizar", 1}},
       p + "`atualizar` for command `visao`: invalid type: integer `1`, expected a boolean",
       {}},
      {programa::Modo::Normal,
       "visao",
       {{"atualizar", nullptr}},
       p + "`atualizar` for command `visao`: invalid type: null, expected a boolean",
       {}},
      {programa::Modo::Normal,
       "visao",
       Json(nullptr),
       p + "`atualizar` for command `visao`: command visao missing required key atualizar",
       {}},
      {programa::Modo::Normal,
       "instalar",
       {{"id", "x"}},
       p + "`confirmou` for command `instalar`: command instalar missing required key confirmou",
       {}},
      {programa::Modo::Normal,
       "instalar",
       {{"id", 5}, {"confirmou", Json::array()}},
       p + "`id` for command `instalar`: invalid type: integer `5`, expected a string",
       {}},
      {programa::Modo::Normal,
       "instalar",
       {{"id", "x"}, {"confirmou", {"a", 1}}},
       p + "`confirmou` for command `instalar`: invalid type: integer `1`, expected a string",
       {}},
      {programa::Modo::Normal,
       "instalar",
       {{"id", "x"}, {"confirmou", "a"}},
       p + "`confirmou` for command `instalar`: invalid type: string \"a\", expected a sequence",
       {}},
      {programa::Modo::Desinstalar,
       "desinstalar_launcher",
       {{"remover_programas", true}},
       p + "`removerProgramas` for command `desinstalar_launcher`: command desinstalar_launcher "
           "missing required key removerProgramas",
       {}},
      // Extra keys are ignored, and the declared ones are passed on unchanged.
      {programa::Modo::Normal, "visao", {{"atualizar", false}, {"outra", 1}}, "", {"visao(false)"}},
      {programa::Modo::Normal,
       "instalar",
       {{"id", "x"}, {"confirmou", Json::array()}},
       "",
       {"instalar(x,[])"}},
      {programa::Modo::Normal, "atualizar_todos", Json(nullptr), "", {"atualizar_todos()"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando + " " + c.args.dump());
    Mundo m(c.modo);
    const std::string r = escrito(m.chamar(c.comando, c.args));
    if (c.resposta.empty())
      EXPECT_FALSE(r.starts_with("rejeita")) << r;
    else
      EXPECT_EQ(r, c.resposta);
    // Refused arguments never reach the service; accepted ones appear as the recorded call, e.g.
    // visao(false).
    EXPECT_EQ(m.fachada->chamadas(), c.chamadas);
  }
}

TEST(ArgumentosDaChamada, RemoverProgramasChegaAoDesinstalador) {
  Mundo m(programa::Modo::Desinstalar);
  std::optional<bool> recebido;
  // Replaces the uninstall task with one that records its flag, showing that removerProgramas
  // arrives as the bool parameter; a void success answers resolve null.
  m.montagem.instalacao.tarefa_desinstalar_launcher =
      [&](const Progresso&, std::shared_ptr<servico::Fachada>,
          bool remover) -> ResultadoDe<void, ErroComando> {
    recebido = remover;
    return {};
  };
  EXPECT_EQ(escrito(m.chamar("desinstalar_launcher", {{"removerProgramas", true}})),
            "resolve null");
  EXPECT_EQ(recebido, true);
}

TEST(Resposta, UmaSoVezEDadaPorQuemFicaPorUltimo) {
  std::vector<Desfecho> dadas;
  {
    Resposta r([&](Desfecho d) { dadas.push_back(d); });
    // Only the first of resolver, rejeitar and rejeitar_texto is delivered; the later two are
    // dropped.
    r.resolver("1");
    r.rejeitar({"sistema", {}});
    r.rejeitar_texto("x");
    EXPECT_TRUE(r.dada());
  }
  ASSERT_EQ(dadas.size(), 1u);
  EXPECT_EQ(escrito(dadas[0]), "resolve 1");

  dadas.clear();
  {
    Resposta r([&](Desfecho d) { dadas.push_back(d); });
    // A copy shares the single answer with the original; when the last of them is destroyed
    // unanswered, one sistema rejection is sent, not one per copy.
    Resposta copia = r;
    (void)copia;
  }
  ASSERT_EQ(dadas.size(), 1u);
  EXPECT_EQ(escrito(dadas[0]), R"(rejeita {"codigo":"sistema","ids":[]})");

  // A responder that throws does not take the caller down.
  Resposta r([](Desfecho) { throw std::runtime_error("ponte fechada"); });
  // The exception from the responder is swallowed and the answer still counts as given.
  EXPECT_NO_THROW(r.resolver("null"));
  EXPECT_TRUE(r.dada());
}

TEST(Resposta, ExcecaoDaOperacaoRespondeSistemaEAProximaFunciona) {
  Mundo m;
  // lancam names the operations the fake service throws from; both thrown calls turn into the same
  // sistema rejection.
  m.fachada->lancam = {"instalar", "texto_do_registro"};
  const std::string sistema = R"(rejeita {"codigo":"sistema","ids":[]})";
  // On a worker (asynchronous) and on the calling thread (synchronous).
  EXPECT_EQ(escrito(m.chamar("instalar", {{"id", "a"}, {"confirmou", Json::array()}})), sistema);
  EXPECT_EQ(escrito(m.chamar("texto_do_registro")), sistema);
  m.fachada->registro = "ok";
  // After clearing lancam the same world answers normally, so a call that threw leaves nothing
  // stuck.
  m.fachada->lancam.clear();
  EXPECT_EQ(escrito(m.chamar("texto_do_registro")), "resolve \"ok\"");
  EXPECT_EQ(escrito(m.chamar("visao", {{"atualizar", false}})),
            "resolve " + serializar_visao(m.fachada->visao_de_resposta));
}

TEST(Resposta, SemThreadParaOTrabalhoRespondeSistema) {
  for (const char* comando : {"visao", "atualizar_launcher", "preparar_launcher",
                              "instalar_launcher", "concluir_instalacao"}) {
    SCOPED_TRACE(comando);
    Mundo m(programa::Modo::Instalar);
    // An executor that cannot start threads makes each of these commands reject with sistema
    // before touching the service or the trace.
    m.montagem.executor = std::make_shared<teste::ExecutorSemThreads>();
    EXPECT_EQ(escrito(m.chamar(comando, argumentos_validos(comando))),
              R"(rejeita {"codigo":"sistema","ids":[]})");
    EXPECT_TRUE(m.fachada->chamadas().empty());
    EXPECT_TRUE(m.rastro().empty());
  }
}

// With a thread per call, a call held inside the service does not hold up the others,
// and each answer goes to its own call.
TEST(Executor, UmaChamadaPresaNaoSeguraAsOutras) {
  Mundo m;
  m.montagem.executor = executor_de_threads();
  std::promise<void> soltar;
  std::shared_future<void> solta = soltar.get_future().share();
  std::promise<void> entrou;
  // The hook runs inside each service operation; for instalar it signals entrou, then blocks until
  // soltar is set, holding that call on its worker.
  m.fachada->durante = [&](const std::string& op) {
    if (op == "instalar") {
      entrou.set_value();
      solta.wait();
    }
  };
  auto contexto = criar_contexto(m.montagem);
  // Taken after the context is built and before any call, so the +1 checked later is the running
  // instalar's hold alone.
  const long antes = m.fachada.use_count();

  std::mutex mutex;
  std::condition_variable cv;
  std::map<std::string, Desfecho> respostas;
  auto responder = [&](const std::string& nome) {
    // Each answer is stored under the mutex by call name and wakes every waiter; nome is captured
    // by value because the factory's argument is gone when the answer arrives.
    return Resposta([&, nome](Desfecho d) {
      std::lock_guard t(mutex);
      respostas[nome] = d;
      cv.notify_all();
    });
  };
  auto esperar = [&](const std::string& nome) {
    std::unique_lock t(mutex);
    cv.wait(t, [&] { return respostas.contains(nome); });
    return respostas[nome];
  };
  invocar(contexto,
          {"principal", "principal", true, "instalar", {{"id", "a"}, {"confirmou", Json::array()}}},
          responder("instalar"));
  // Ensures instalar is inside the service before visao is sent.
  entrou.get_future().wait();
  // The held call keeps one more hold on the service for as long as it runs.
  EXPECT_EQ(m.fachada.use_count(), antes + 1);
  // Making visao fail gives its answer a text of its own, so it cannot be mistaken for the
  // instalar result.
  m.fachada->erros["visao"] = {"sem-internet", {}};
  invocar(contexto, {"principal", "principal", true, "visao", {{"atualizar", true}}},
          responder("visao"));
  EXPECT_EQ(escrito(esperar("visao")), R"(rejeita {"codigo":"sem-internet","ids":[]})");
  {
    std::lock_guard t(mutex);
    // Read under the mutex: visao has been answered while instalar still has none.
    EXPECT_FALSE(respostas.contains("instalar"));
  }
  // Releasing the hook lets instalar finish; its answer is the serialized view the fake service
  // hands back.
  soltar.set_value();
  EXPECT_EQ(escrito(esperar("instalar")),
            "resolve " + serializar_visao(m.fachada->visao_de_resposta));
}

}  // namespace
}  // namespace lirno::comandos
