// ln-comando: calls the command layer's one entry as a page of the given window would, in
// the given run mode, and prints what comes back, so that the whole command surface can be
// driven without a display. The desktop shell and the launcher's own install are played by
// fakes that print what they are asked; the service is the stub unless asked otherwise.
//
//   ln-comando [options] WINDOW MODE COMMAND [ARGS] [COMMAND [ARGS]]...
//
// ARGS is the JSON argument object of the command before it ({} when left out): a token
// that reads as JSON is arguments, a token that begins with a letter a command's name, and
// anything else a usage error with the JSON parser's message. Each call's answer is
// printed as "resolve <json>", "rejeita <json>" or "rejeita-texto <text>", after the lines
// "evento <name> <json>" of the events it sent and "porta ..." of what it asked the shell.
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/autoatualizacao/barreira.hpp"
#include "nucleo/base/configuracao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"
#include "src/comandos/despachante.hpp"
#include "src/programa/portas_reais.hpp"

namespace {

namespace fs = std::filesystem;
namespace cm = lirno::comandos;
using lirno::ErroComando;
using lirno::ResultadoDe;
using lirno::servico::ResultadoComando;

constexpr const char* kUso =
    "uso: ln-comando [opções] JANELA MODO COMANDO [ARGS] [COMANDO [ARGS]]...\n"
    "  JANELA   principal | mini | outro rótulo\n"
    "  MODO     normal | instalar | desinstalar\n"
    "  ARGS     os argumentos JSON do comando anterior ({} quando faltam)\n"
    "opções:\n"
    "  --fachada nao-configurado|real|lanca   o serviço (lanca: toda operação menos visao\n"
    "                                        lança uma exceção)\n"
    "  --tela NOME                            a tela fixa de \"--tela\"\n"
    "  --pendente ACAO:ID[:ERRO]              o pedido de abertura pendente\n"
    "  --instalacao ok|em-uso|sistema         a instalação própria, feita por uma falsa\n"
    "                                        que relata as etapas (sem a opção: ausente)\n"
    "  --principal visivel|oculta|ausente|falhou   a janela principal\n"
    "  --mini ID[:RESULTADO]                  um fluxo mini em curso, aberto na partida\n"
    "  --remota                               a página não é uma das da aplicação\n"
    "  --barreira N                           a barreira de saída segura nas N primeiras\n"
    "                                        pausas da espera da saída\n";

std::mutex g_saida;

void linha(const std::string& texto) {
  std::lock_guard t(g_saida);
  std::cout << texto << "\n" << std::flush;
}

// Every operation but the view throws: a broken service, for the "sistema" answer.
class FachadaQueLanca final : public lirno::servico::Fachada {
 public:
  [[noreturn]] static void lancar() { throw std::runtime_error("falha provocada"); }
  ResultadoComando<lirno::servico::Visao> visao(bool a) override { return stub_.visao(a); }
  ResultadoComando<lirno::servico::Visao> instalar(const std::string&,
                                                   const std::vector<std::string>&) override {
    lancar();
  }
  ResultadoComando<lirno::servico::Visao> atualizar(const std::string&) override { lancar(); }
  ResultadoComando<lirno::servico::Visao> abrir(const std::string&) override { lancar(); }
  ResultadoComando<lirno::servico::Visao> reparar(const std::string&) override { lancar(); }
  ResultadoComando<lirno::servico::Visao> desinstalar(const std::string&) override { lancar(); }
  ResultadoComando<lirno::servico::Visao> remover_todos() override { lancar(); }
  ResultadoComando<lirno::servico::Visao> abrir_instalador(const std::string&) override {
    lancar();
  }
  ResultadoComando<lirno::servico::Visao> atualizar_todos() override { lancar(); }
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string&,
                                                                 const std::string&) override {
    lancar();
  }
  ResultadoComando<void> abrir_link(const std::string&, const std::string&) override { lancar(); }
  ResultadoComando<void> mostrar_pasta(const std::string&) override { lancar(); }
  ResultadoComando<std::optional<lirno::servico::LauncherPreparado>> preparar_troca() override {
    lancar();
  }
  ResultadoComando<bool> confirmar_troca(const std::string&, const std::string&,
                                         const std::string&) override {
    lancar();
  }
  ResultadoComando<bool> verificar_troca_na_partida(const fs::path&, const std::string&) override {
    lancar();
  }
  ResultadoComando<std::string> preparar_launcher() override { lancar(); }
  ResultadoComando<lirno::servico::VerificacaoBandeja> verificar_para_bandeja() override {
    lancar();
  }
  ResultadoComando<void> apps_automaticos_definir(bool) override { lancar(); }
  void registrar_falha_do_launcher(const lirno::Erro&) override { lancar(); }
  std::optional<std::string> motivo_da_ultima_falha() override { lancar(); }
  ResultadoComando<void> abrir_pasta_do_registro() override { lancar(); }
  std::string texto_do_registro() override { lancar(); }
  lirno::servico::FimMini atualizar_e_abrir(
      const std::string&, std::chrono::milliseconds,
      const std::function<void(lirno::servico::EstagioMini)>&) override {
    lancar();
  }

 private:
  lirno::servico::NaoConfigurado stub_;
};

// The launcher's own install and uninstall, played with the stages and answers of the
// real flows: "ok" goes through, "em-uso" stops where the files stay in use, "sistema"
// fails at once. The uninstall removes the apps through the service when asked.
cm::PortaDaInstalacao instalacao_falsa(const std::string& como) {
  using Resultado = ResultadoDe<void, ErroComando>;
  cm::PortaDaInstalacao p;
  p.tarefa_instalar_launcher = [como](const cm::Progresso& progresso) -> Resultado {
    if (como == "sistema") return ErroComando{"sistema", {}};
    progresso("copiando", 8);
    if (como == "em-uso") return ErroComando{"em-uso", {}};
    progresso("copiando", 55);
    progresso("atalhos", 60);
    progresso("atalhos", 80);
    progresso("registro", 85);
    progresso("registro", 100);
    return {};
  };
  p.tarefa_desinstalar_launcher = [como](const cm::Progresso& progresso,
                                         std::shared_ptr<lirno::servico::Fachada> servico,
                                         bool remover) -> Resultado {
    if (como == "sistema") return ErroComando{"sistema", {}};
    progresso("atalhos", 10);
    progresso("atalhos", 30);
    if (remover) {
      progresso("programas", 35);
      const auto r = servico->remover_todos();
      if (!r.ok())
        return ErroComando{r.erro().codigo == "em-uso" ? "programas-abertos" : "sistema", {}};
      progresso("programas", 60);
    }
    progresso("arquivos", 65);
    if (como == "em-uso") return ErroComando{"em-uso", {}};
    progresso("arquivos", 85);
    progresso("registro", 90);
    progresso("registro", 100);
    return {};
  };
  p.atalho_area_de_trabalho = [](const lirno::LocaisDoLauncher& l) {
    return l.pasta_area_de_trabalho / (l.nome_produto + ".lnk");
  };
  p.escrever_atalho = [](const fs::path& atalho, const fs::path& alvo,
                         std::string_view) -> ResultadoDe<void, std::string> {
    linha("porta atalho " + atalho.string() + " -> " + alvo.string());
    return {};
  };
  p.definir_autoinicio = [](const lirno::LocaisDoLauncher&,
                            bool ativo) -> ResultadoDe<void, std::string> {
    linha(std::string("porta autoinicio ") + (ativo ? "true" : "false"));
    return {};
  };
  return p;
}

cm::PortaDoShell shell_falso(cm::Visibilidade principal) {
  cm::PortaDoShell s;
  s.emitir = [](std::string_view evento, std::string_view json) {
    linha("evento " + std::string(evento) + " " + std::string(json));
  };
  s.visibilidade_principal = [principal] { return principal; };
  s.arrastar_janela = [](std::string_view janela) {
    linha("porta arrastar " + std::string(janela));
    return true;
  };
  s.fechar_janela_mini = [] { linha("porta fechar-mini"); };
  s.refazer_menu_bandeja = [] { linha("porta bandeja"); };
  s.pedir_saida = [](int codigo) {
    linha("porta sair " + std::to_string(codigo));
    return true;
  };
  s.encerrar_ja = [](int codigo) { linha("porta encerrar " + std::to_string(codigo)); };
  return s;
}

std::optional<lirno::servico::FimMini> fim_mini(const std::string& nome) {
  using F = lirno::servico::FimMini;
  if (nome == "atualizado") return F{F::Atualizado{}};
  if (nome == "nao-fechou") return F{F::NaoFechou{}};
  if (nome == "sem-versao-nova") return F{F::SemVersaoNova{true}};
  if (nome == "falhou") return F{F::Falhou{"sem-internet", "", false}};
  return std::nullopt;
}

// The exit's wait on a fake clock: each pause moves it on at once, and the barrier that
// the tool holds is let go at the N-th pause, as a swap would after its renames.
struct EsperaFalsa {
  std::atomic<long long> agora_ns{0};
  std::atomic<int> pausas{0};
  int soltar_em = 0;
  std::optional<lirno::autoatualizacao::BarreiraDeSaida::Guarda> guarda;
};

int uso() {
  std::cerr << kUso;
  return 2;
}

bool parece_nome(const std::string& token) {
  const unsigned char c = token.empty() ? 0 : static_cast<unsigned char>(token[0]);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string fachada = "nao-configurado";
  std::optional<std::string> tela, instalacao, mini;
  std::optional<lirno::linha_de_comando::Entrada> pendente;
  cm::Visibilidade principal = cm::Visibilidade::Visivel;
  bool remota = false;
  std::optional<int> barreira;

  std::size_t i = 0;
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    const std::string& o = args[i];
    if (o == "--remota") {
      remota = true;
      continue;
    }
    if (i + 1 >= args.size()) return uso();
    const std::string v = args[++i];
    if (o == "--fachada") {
      fachada = v;
    } else if (o == "--tela") {
      tela = v;
    } else if (o == "--instalacao") {
      instalacao = v;
    } else if (o == "--mini") {
      mini = v;
    } else if (o == "--principal") {
      if (v == "visivel")
        principal = cm::Visibilidade::Visivel;
      else if (v == "oculta")
        principal = cm::Visibilidade::Oculta;
      else if (v == "ausente")
        principal = cm::Visibilidade::Ausente;
      else if (v == "falhou")
        principal = cm::Visibilidade::Falhou;
      else
        return uso();
    } else if (o == "--pendente") {
      const auto a = v.find(':');
      if (a == std::string::npos) return uso();
      const auto acao = lirno::linha_de_comando::ler_acao(v.substr(0, a));
      if (!acao) return uso();
      const auto b = v.find(':', a + 1);
      lirno::linha_de_comando::Entrada e{*acao, v.substr(a + 1, b - a - 1), std::nullopt};
      if (b != std::string::npos) e.erro = v.substr(b + 1);
      pendente = e;
    } else if (o == "--barreira") {
      int n = 0;
      const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (erro != std::errc() || fim != v.data() + v.size() || n < 0) return uso();
      barreira = n;
    } else {
      return uso();
    }
  }
  if (args.size() - i < 3) return uso();
  const std::string janela = args[i++];
  const std::string modo_nome = args[i++];
  cm::Montagem m;
  if (modo_nome == "normal")
    m.modo = lirno::programa::Modo::Normal;
  else if (modo_nome == "instalar")
    m.modo = lirno::programa::Modo::Instalar;
  else if (modo_nome == "desinstalar")
    m.modo = lirno::programa::Modo::Desinstalar;
  else
    return uso();

  // The calls: a name, then its arguments when the next token reads as JSON. A name begins
  // with a letter; any other token is meant as arguments, and one that does not parse must
  // not be taken for the next command's name.
  std::vector<std::pair<std::string, nlohmann::json>> chamadas;
  for (; i < args.size(); ++i) {
    nlohmann::json lido;
    try {
      lido = nlohmann::json::parse(args[i]);
    } catch (const nlohmann::json::parse_error& e) {
      if (!parece_nome(args[i])) {
        std::cerr << "ln-comando: argumentos JSON inválidos: " << e.what() << "\n";
        return uso();
      }
      chamadas.emplace_back(args[i], nlohmann::json::object());
      continue;
    }
    if (chamadas.empty()) return uso();
    chamadas.back().second = std::move(lido);
  }
  if (chamadas.empty()) return uso();

  if (fachada == "nao-configurado")
    m.fachada = std::make_shared<lirno::servico::NaoConfigurado>();
  else if (fachada == "real")
    m.fachada = lirno::programa::criar_fachada(lirno::textos_embutidos());
  else if (fachada == "lanca")
    m.fachada = std::make_shared<FachadaQueLanca>();
  else
    return uso();
  m.tela = tela;
  m.pendente = pendente;
  m.shell = shell_falso(principal);
  if (instalacao)
    m.instalacao = instalacao_falsa(*instalacao);
  else
    m.instalacao.atalho_area_de_trabalho = instalacao_falsa("ok").atalho_area_de_trabalho;
  m.sistema = cm::sistema_real({});
  m.sistema.iniciar_programa = [](const fs::path& programa) {
    linha("porta iniciar " + programa.string());
    return lirno::plataforma::tipo_da_entrada(programa).ok();
  };
  m.sistema.agendar_remocao_do_desinstalador = [](const fs::path& exe) {
    linha("porta remover-desinstalador " + exe.string());
  };
  const auto contexto = cm::criar_contexto(std::move(m));

  if (mini) {
    const auto dois = mini->find(':');
    contexto->mini.aceitar(mini->substr(0, dois), true);
    if (dois != std::string::npos) {
      const auto fim = fim_mini(mini->substr(dois + 1));
      if (!fim) return uso();
      contexto->mini.definir_fim(*fim);
    }
  }

  EsperaFalsa espera;
  if (barreira) {
    espera.soltar_em = *barreira;
    espera.guarda.emplace(*contexto->barreira.segurar());
    linha("barreira segura");
    lirno::plataforma::definir_relogio_monotonico(
        [&espera] { return std::chrono::nanoseconds(espera.agora_ns.load()); });
    lirno::plataforma::definir_espera([&espera](std::chrono::milliseconds d) {
      espera.agora_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
      if (++espera.pausas == espera.soltar_em && espera.guarda) {
        espera.guarda.reset();
        linha("barreira solta após " + std::to_string(espera.soltar_em) + " pausas");
      }
    });
  }

  for (auto& [nome, argumentos] : chamadas) {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<cm::Desfecho> desfecho;
    cm::Chamada chamada{janela, janela, !remota, nome, std::move(argumentos)};
    cm::invocar(contexto, chamada, cm::Resposta([&](cm::Desfecho d) {
                  std::lock_guard t(mutex);
                  desfecho = std::move(d);
                  cv.notify_all();
                }));
    std::unique_lock t(mutex);
    cv.wait(t, [&] { return desfecho.has_value(); });
    switch (desfecho->tipo) {
      case cm::Desfecho::Tipo::Resolve: linha("resolve " + desfecho->conteudo); break;
      case cm::Desfecho::Tipo::Rejeita: linha("rejeita " + desfecho->conteudo); break;
      case cm::Desfecho::Tipo::RejeitaTexto: linha("rejeita-texto " + desfecho->conteudo); break;
    }
  }
  // Workers may still hold the context: leave without running static destructors.
  std::cout << std::flush;
  ::_exit(0);
}
