// The command layer's shared state: the run mode and requests that start-up decided, the
// shared service, the ports, the worker executor, the mini state and the one exit. One per
// process, held by a shared handle that every command in flight keeps alive.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/autoatualizacao/barreira.hpp"
#include "nucleo/servico/fachada.hpp"
#include "src/comandos/executor.hpp"
#include "src/comandos/mini.hpp"
#include "src/comandos/portas.hpp"
#include "src/comandos/saida.hpp"
#include "src/linha_de_comando/argumentos.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::comandos {

// The launch request of the command line, handed to the catalog page once.
class Pendente {
 public:
  explicit Pendente(std::optional<linha_de_comando::Entrada> entrada)
      : entrada_(std::move(entrada)) {}
  std::optional<linha_de_comando::Entrada> tirar();

 private:
  std::mutex mutex_;
  std::optional<linha_de_comando::Entrada> entrada_;
};

struct Montagem {
  programa::Modo modo = programa::Modo::Normal;
  std::optional<std::string> tela;
  std::optional<linha_de_comando::Entrada> pendente;
  std::shared_ptr<servico::Fachada> fachada;
  PortaDoShell shell;
  PortaDaInstalacao instalacao;
  PortaDoSistema sistema;
  // Thread per call when not given.
  std::shared_ptr<Executor> executor;
  autoatualizacao::BarreiraDeSaida* barreira = &autoatualizacao::barreira_de_saida();
};

// What start-up handed to the application, with the system's ports and no shell.
Montagem montagem_da_aplicacao(const programa::Aplicacao& app, std::vector<std::string> argumentos);

class Contexto {
 public:
  explicit Contexto(Montagem m);
  Contexto(const Contexto&) = delete;
  Contexto& operator=(const Contexto&) = delete;

  const programa::Modo modo;
  const std::optional<std::string> tela;
  Pendente pendente;
  const std::shared_ptr<servico::Fachada> fachada;
  const PortaDoShell shell;
  const PortaDaInstalacao instalacao;
  const PortaDoSistema sistema;
  const std::shared_ptr<Executor> executor;
  autoatualizacao::BarreiraDeSaida& barreira;
  EstadoDoMini mini;
  const Saida saida;
};

std::shared_ptr<Contexto> criar_contexto(Montagem m);

enum class FechamentoDoMini : std::uint8_t {
  Sempre,    // the flow's own close after "atualizado"
  SoComFim,  // the page's "Fechar": only once the flow has stored its outcome
};

// Ends the mini flow: frees it for the next request, closes the window "mini" and, when
// the flow was started at launch, ends the process. Nothing when no flow runs, nor, with
// SoComFim, while the flow has no outcome yet. True when it ended the flow.
bool fechar_mini(Contexto& contexto, FechamentoDoMini quando = FechamentoDoMini::Sempre);

}  // namespace lirno::comandos
