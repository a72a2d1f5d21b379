// A command layer over fakes, for the command tests: a temporary profile and registry, a
// service that records its calls, a shell and an installer that record what they are
// asked, and an executor that runs the work at once on the calling thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/chaves_registro.hpp"
#include "plataforma/registro.hpp"
#include "src/comandos/despachante.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

using servico::ResultadoComando;

// Runs each work at once on the calling thread.
class ExecutorEmLinha final : public comandos::Executor {
 public:
  // Exceptions from the work are swallowed, so they cannot escape a noexcept function and call
  // std::terminate. Returning true reports the work as started.
  bool iniciar(std::function<void()> trabalho) noexcept override {
    try {
      trabalho();
    } catch (...) {
    }
    return true;
  }
};

// Starts nothing, as when no thread can be created.
class ExecutorSemThreads final : public comandos::Executor {
 public:
  // The work is dropped unrun and false is returned, so tests reach the path where nothing can be
  // scheduled.
  bool iniciar(std::function<void()>) noexcept override { return false; }
};

// Records every call as "operation(arguments)" and answers what the test set: the error
// of an operation named in `erros`, an exception for one named in `lancam`, else success.
class FachadaGravadora final : public servico::Fachada {
 public:
  // This is keyed by operation name, for example "instalar". A hit makes responder or nada return
  // that error instead of the value, and the call is still recorded.
  std::map<std::string, ErroComando> erros;
  // A name listed here throws std::runtime_error from anotar. The throw comes after the call is
  // recorded and after `durante` runs, so chamadas() still shows the call.
  std::set<std::string> lancam;
  // The immediately invoked lambda builds the view that every Visao operation returns by default.
  servico::Visao visao_de_resposta = [] {
    servico::Visao v;
    v.status = "valido";
    v.numero = 7;
    v.versao_launcher = "1.0.0";
    return v;
  }();
  std::pair<std::string, std::string> link{"lirno.com.br", "https://lirno.com.br/lntarso"};
  std::string preparado = "/preparo/lnlauncher-app.exe";
  // This is a function so that tests can vary what preparar_troca answers. By default it answers
  // success with no prepared launcher.
  std::function<ResultadoComando<std::optional<servico::LauncherPreparado>>()> preparo = [] {
    return ResultadoComando<std::optional<servico::LauncherPreparado>>(std::nullopt);
  };
  std::optional<std::string> motivo;
  std::string registro;
  // Runs inside every call, before it answers (a test holds a call here).
  std::function<void(const std::string& operacao)> durante;

  // A copy is returned under the lock, so a test can read the calls while another thread is still
  // recording.
  std::vector<std::string> chamadas() const {
    std::lock_guard t(mutex_);
    return chamadas_;
  }

  ResultadoComando<servico::Visao> visao(bool a) override {
    // Booleans are recorded as text; for example, visao(false) records "visao(false)".
    return responder("visao", b(a), visao_de_resposta);
  }
  ResultadoComando<servico::Visao> instalar(const std::string& id,
                                            const std::vector<std::string>& confirmou) override {
    std::string lista;
    // The confirmed ids are joined with commas. For example, ("lntarso", {"a","b"}) records
    // "instalar(lntarso,[a,b])", and an empty list records "instalar(lntarso,[])".
    for (const std::string& c : confirmou) lista += (lista.empty() ? "" : ",") + c;
    return responder("instalar", id + ",[" + lista + "]", visao_de_resposta);
  }
  ResultadoComando<servico::Visao> atualizar(const std::string& id) override {
    return responder("atualizar", id, visao_de_resposta);
  }
  ResultadoComando<servico::Visao> abrir(const std::string& id) override {
    return responder("abrir", id, visao_de_resposta);
  }
  ResultadoComando<servico::Visao> reparar(const std::string& id) override {
    return responder("reparar", id, visao_de_resposta);
  }
  ResultadoComando<servico::Visao> desinstalar(const std::string& id) override {
    return responder("desinstalar", id, visao_de_resposta);
  }
  ResultadoComando<servico::Visao> remover_todos() override {
    return responder("remover_todos", "", visao_de_resposta);
  }
  ResultadoComando<servico::Visao> abrir_instalador(const std::string& id) override {
    return responder("abrir_instalador", id, visao_de_resposta);
  }
  ResultadoComando<servico::Visao> atualizar_todos() override {
    return responder("atualizar_todos", "", visao_de_resposta);
  }
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string& id,
                                                                 const std::string& qual) override {
    return responder("ver_link", id + "," + qual, link);
  }
  ResultadoComando<void> abrir_link(const std::string& id, const std::string& qual) override {
    return nada("abrir_link", id + "," + qual);
  }
  ResultadoComando<void> mostrar_pasta(const std::string& id) override {
    return nada("mostrar_pasta", id);
  }
  ResultadoComando<std::optional<servico::LauncherPreparado>> preparar_troca() override {
    // This call skips responder, so `erros` has no effect on it. `lancam` still throws before
    // preparo runs.
    anotar("preparar_troca", "");
    return preparo();
  }
  ResultadoComando<bool> confirmar_troca(const std::string&, const std::string&,
                                         const std::string&) override {
    // The three arguments are ignored and recorded as empty.
    return responder("confirmar_troca", "", false);
  }
  ResultadoComando<bool> verificar_troca_na_partida(const std::filesystem::path&,
                                                    const std::string&) override {
    return responder("verificar_troca_na_partida", "", false);
  }
  ResultadoComando<std::string> preparar_launcher() override {
    return responder("preparar_launcher", "", preparado);
  }
  ResultadoComando<servico::VerificacaoBandeja> verificar_para_bandeja() override {
    return responder("verificar_para_bandeja", "", servico::VerificacaoBandeja{});
  }
  ResultadoComando<void> apps_automaticos_definir(bool ligado) override {
    return nada("apps_automaticos_definir", b(ligado));
  }
  void registrar_falha_do_launcher(const Erro& erro) override {
    // The error is recorded by its display text. No `erros` entry applies here because the method
    // returns nothing.
    anotar("registrar_falha_do_launcher", texto_de_exibicao(erro));
  }
  std::optional<std::string> motivo_da_ultima_falha() override {
    anotar("motivo_da_ultima_falha", "");
    return motivo;
  }
  ResultadoComando<void> abrir_pasta_do_registro() override {
    return nada("abrir_pasta_do_registro", "");
  }
  std::string texto_do_registro() override {
    anotar("texto_do_registro", "");
    return registro;
  }
  servico::FimMini atualizar_e_abrir(const std::string& id, std::chrono::milliseconds,
                                     const std::function<void(servico::EstagioMini)>&) override {
    anotar("atualizar_e_abrir", id);
    // This always answers NaoFechou for any id. The time limit and the stage callback are ignored,
    // so no stage is ever reported.
    return servico::FimMini{servico::FimMini::NaoFechou{}};
  }

 private:
  static std::string b(bool v) { return v ? "true" : "false"; }
  // The call is recorded under the lock, but `durante` runs and the throw happens outside the
  // lock. A `durante` that blocks or calls chamadas() therefore cannot deadlock on mutex_.
  void anotar(const std::string& op, const std::string& args) {
    {
      std::lock_guard t(mutex_);
      chamadas_.push_back(op + "(" + args + ")");
    }
    if (durante) durante(op);
    if (lancam.contains(op)) throw std::runtime_error("falha provocada em " + op);
  }
  template <class T>
  ResultadoComando<T> responder(const std::string& op, const std::string& args, T valor) {
    anotar(op, args);
    if (auto it = erros.find(op); it != erros.end()) return it->second;
    return valor;
  }
  ResultadoComando<void> nada(const std::string& op, const std::string& args) {
    anotar(op, args);
    if (auto it = erros.find(op); it != erros.end()) return it->second;
    return {};
  }

  // The mutex is mutable so that const chamadas() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> chamadas_;
};

// Mundo wires a Montagem entirely from the fakes below. Its callbacks capture `this` and read the
// public flags at call time, so a test can flip those flags between calls.
class Mundo {
 public:
  // This relies on member order: `ambiente` is declared first, so the temporary profile already
  // exists when semear_pastas writes into it.
  explicit Mundo(programa::Modo modo = programa::Modo::Normal) {
    semear_pastas();
    montagem.modo = modo;
    montagem.fachada = fachada;
    montagem.executor = std::make_shared<ExecutorEmLinha>();
    // This is a raw pointer to the member `barreira`, valid only while this Mundo lives.
    montagem.barreira = &barreira;
    montagem.shell.emitir = [this](std::string_view e, std::string_view j) {
      anotar("evento " + std::string(e) + " " + std::string(j));
    };
    montagem.shell.visibilidade_principal = [this] { return visibilidade; };
    montagem.shell.arrastar_janela = [this](std::string_view janela) {
      anotar("arrastar " + std::string(janela));
      return arrastar_aceito;
    };
    montagem.shell.fechar_janela_mini = [this] { anotar("fechar-mini"); };
    montagem.shell.refazer_menu_bandeja = [this] { anotar("bandeja"); };
    // A false saida_entregue makes the exit request report that it was not delivered.
    montagem.shell.pedir_saida = [this](int codigo) {
      anotar("sair " + std::to_string(codigo));
      return saida_entregue;
    };
    montagem.shell.encerrar_ja = [this](int codigo) {
      anotar("encerrar " + std::to_string(codigo));
    };
    montagem.instalacao.atalho_area_de_trabalho = [](const LocaisDoLauncher& l) {
      // The desktop shortcut path is the desktop folder plus nome_produto and ".lnk"; for example,
      // nome_produto "X" gives <desktop>/X.lnk.
      return l.pasta_area_de_trabalho / (l.nome_produto + ".lnk");
    };
    montagem.instalacao.escrever_atalho =
        [this](const std::filesystem::path& atalho, const std::filesystem::path& alvo,
               std::string_view descricao) -> ResultadoDe<void, std::string> {
      anotar("atalho " + atalho.string() + " -> " + alvo.string() + " (" + std::string(descricao) +
             ")");
      // When atalho_escrito is false, the attempt is still recorded and then fails with "sem
      // espaço".
      if (!atalho_escrito) return Falha{std::string("sem espaço")};
      return {};
    };
    // The autostart value as the launcher's own module writes it.
    montagem.instalacao.definir_autoinicio = [this](const LocaisDoLauncher& l,
                                                    bool ativo) -> ResultadoDe<void, std::string> {
      anotar(std::string("autoinicio ") + (ativo ? "true" : "false"));
      // A refusal is recorded and then returns without touching the registry.
      if (!autoinicio_aceito) return Falha{std::string("negado")};
      // The per-user registry is opened anew here, as sistema.registro is built below. The write
      // or delete result is deliberately discarded.
      plataforma::Registro r = plataforma::Registro::do_usuario();
      if (ativo)
        (void)r.escrever_valor(plataforma::Colmeia::HKCU, l.chave_run, l.nome_produto,
                               plataforma::ValorRegistro::sz(valor_run(l)));
      else
        (void)r.apagar_valor(plataforma::Colmeia::HKCU, l.chave_run, l.nome_produto);
      return {};
    };
    montagem.sistema.localizar_launcher = [] { return localizar_launcher(); };
    montagem.sistema.registro =
        std::make_shared<plataforma::Registro>(plataforma::Registro::do_usuario());
    montagem.sistema.executavel = "/tmp/Lirno-Launcher-Desinstalar-x/Desinstalar.exe";
    montagem.sistema.iniciar_programa = [this](const std::filesystem::path& p) {
      anotar("iniciar " + p.string());
      return programa_inicia;
    };
    montagem.sistema.agendar_remocao_do_desinstalador = [this](const std::filesystem::path& e) {
      anotar("remover-desinstalador " + e.string());
    };
  }

  static std::string valor_run(const LocaisDoLauncher& l) {
    // For example, pasta "/p" gives "\"/p/lnlauncher-app.exe\" --bandeja", the same form that
    // comando_de_autoinicio produces in the uninstall tests.
    return "\"" + (l.pasta / "lnlauncher-app.exe").string() + "\" --bandeja";
  }

  // The context, made on first use from the assembly as the test left it.
  comandos::Contexto& contexto() {
    // The context is built only once from montagem. Changes to montagem after the first call are
    // not seen until nova_partida.
    if (!contexto_) contexto_ = comandos::criar_contexto(montagem);
    return *contexto_;
  }

  // The next call makes a fresh context, as a new process would over the same profile.
  void nova_partida() { contexto_.reset(); }

  // One call, answered before it returns (the executor runs the work at once).
  comandos::Desfecho chamar(const std::string& comando,
                            nlohmann::json argumentos = nlohmann::json::object(),
                            const std::string& janela = "principal") {
    // The window name fills both window fields of the Chamada.
    return chamar(comandos::Chamada{janela, janela, true, comando, std::move(argumentos)});
  }
  comandos::Desfecho chamar(const comandos::Chamada& chamada) {
    // This makes sure contexto_ exists, because invocar takes the shared pointer itself.
    contexto();
    std::vector<comandos::Desfecho> respostas;
    // Every answer is collected. Because ExecutorEmLinha runs the work at once, the answer arrives
    // before invocar returns.
    comandos::invocar(contexto_, chamada,
                      comandos::Resposta([&](comandos::Desfecho d) { respostas.push_back(d); }));
    // Zero answers, as with ExecutorSemThreads, or more than one answer throw, so a call that goes
    // unanswered is caught.
    if (respostas.size() != 1)
      throw std::runtime_error("respostas: " + std::to_string(respostas.size()));
    return respostas.front();
  }

  std::vector<std::string> rastro() const {
    std::lock_guard t(mutex_);
    return rastro_;
  }

  AmbienteDeTeste ambiente;
  std::shared_ptr<FachadaGravadora> fachada = std::make_shared<FachadaGravadora>();
  autoatualizacao::BarreiraDeSaida barreira;
  comandos::Montagem montagem;
  comandos::Visibilidade visibilidade = comandos::Visibilidade::Visivel;
  bool arrastar_aceito = true;
  bool saida_entregue = true;
  bool atalho_escrito = true;
  bool autoinicio_aceito = true;
  bool programa_inicia = true;

 private:
  // The Desktop shell folder is written as <raiz>/mesa in the user's registry.
  void semear_pastas() {
    // What localizar_launcher reads beyond the environment.
    auto r = plataforma::Registro::do_usuario().escrever_valor(
        plataforma::Colmeia::HKCU, plataforma::chave::kShellFolders, "Desktop",
        plataforma::ValorRegistro::sz((ambiente.raiz() / "mesa").string()));
    if (!r.ok()) throw std::runtime_error("registro");
  }
  // The trace has its own lock, separate from the facade's mutex.
  void anotar(std::string s) {
    std::lock_guard t(mutex_);
    rastro_.push_back(std::move(s));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> rastro_;
  std::shared_ptr<comandos::Contexto> contexto_;
};

// The answers as ln-comando prints them, so that expectations read like its output.
inline std::string escrito(const comandos::Desfecho& d) {
  // The switch covers every Tipo. "?" appears only for a value outside the enum.
  switch (d.tipo) {
    case comandos::Desfecho::Tipo::Resolve: return "resolve " + d.conteudo;
    case comandos::Desfecho::Tipo::Rejeita: return "rejeita " + d.conteudo;
    case comandos::Desfecho::Tipo::RejeitaTexto: return "rejeita-texto " + d.conteudo;
  }
  return "?";
}

}  // namespace lirno::teste
