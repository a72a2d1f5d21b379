// The mini update-and-open flow: one flow at a time, its small window, the worker that
// asks the service to update and open the app, and the flow's end. The state the mini page
// polls is the command layer's (`comandos::EstadoDoMini`), so that "mini_estado" and
// "mini_fechar" see exactly what the flow wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "nucleo/servico/fachada.hpp"
#include "src/comandos/mini.hpp"

namespace lirno::mini {

inline constexpr std::chrono::milliseconds kEsperaAppFechar{120'000};
inline constexpr std::chrono::milliseconds kPausaAntesDeFechar{1'200};

// What the flow needs of the application around it.
struct PortasDoMini {
  // Main thread: whether the window "mini" exists.
  std::function<bool()> janela_existe;
  // Has the window "mini" created on the main thread; `pronta` is called there with
  // whether it stands.
  std::function<void(std::function<void(bool criada)> pronta)> pedir_janela;
  // The flow's end through the command layer (any thread): frees the flow, closes the
  // window "mini", and ends the process through the one exit when the flow started with it.
  std::function<void()> fechar;
  // Starts a detached thread.
  std::function<void(std::function<void()>)> iniciar_thread;
  std::function<void(std::chrono::milliseconds)> dormir;
};

class FluxoMini {
 public:
  FluxoMini(comandos::EstadoDoMini& estado, PortasDoMini portas)
      : estado_(estado), portas_(std::move(portas)) {}

  // Main thread. Ignored (without a message) while a flow runs or waits for "Fechar".
  void iniciar(std::shared_ptr<servico::Fachada> fachada, std::string id, bool sair_ao_fim);

 private:
  void executar(const std::shared_ptr<servico::Fachada>& fachada, const std::string& id);
  void janela_pronta(bool criada);

  comandos::EstadoDoMini& estado_;
  PortasDoMini portas_;
  // Whether this flow's window could not be made, and whether its outcome (other than
  // "atualizado") is in: whichever of the two comes second ends the flow, exactly once.
  std::mutex mutex_;
  bool sem_janela_ = false;
  bool esperando_fechar_ = false;
};

}  // namespace lirno::mini
