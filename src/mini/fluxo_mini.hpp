// The mini update-and-open flow: one flow at a time, its small window, the worker that
// asks the service to update and open the app, the state the mini page polls, and the
// flow's end (which ends the process when the flow was the reason it started).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/servico/fachada.hpp"

namespace lirno::mini {

inline constexpr std::chrono::milliseconds kEsperaAppFechar{120'000};
inline constexpr std::chrono::milliseconds kPausaAntesDeFechar{1'200};
// The stage before the service reported any (written as null).
inline constexpr std::uint8_t kSemEstagio = 255;

struct EstadoMini {
  std::string nome;
  std::uint8_t estagio = kSemEstagio;
  std::optional<servico::FimMini> fim;
  bool operator==(const EstadoMini&) const = default;
};

// What the flow needs of the application around it.
struct PortasDoMini {
  // Main thread: whether the window "mini" exists.
  std::function<bool()> janela_existe;
  // Has the window "mini" created on the main thread; `pronta` is called there with
  // whether it stands.
  std::function<void(std::function<void(bool criada)> pronta)> pedir_janela;
  // Asks the window "mini" to close (from any thread); nothing when it is not there.
  std::function<void()> fechar_janela;
  // The application's one exit.
  std::function<void(int codigo)> sair;
  // Starts a detached thread.
  std::function<void(std::function<void()>)> iniciar_thread;
  std::function<void(std::chrono::milliseconds)> dormir;
};

class FluxoMini {
 public:
  explicit FluxoMini(PortasDoMini portas) : portas_(std::move(portas)) {}

  // Main thread. Ignored (without a message) while a flow runs or waits for "Fechar".
  void iniciar(std::shared_ptr<servico::Fachada> fachada, std::string id, bool sair_ao_fim);
  // Ends the flow: a new request is accepted from now on, the window closes, and the process
  // ends when the flow started with it. Any thread.
  void fechar();
  // A copy of the state, for the page's poll.
  EstadoMini estado() const;
  bool ocupado() const { return ocupado_.load(); }

 private:
  void executar(const std::shared_ptr<servico::Fachada>& fachada, const std::string& id);
  void marcar_estagio(std::uint8_t estagio);
  void janela_pronta(bool criada);

  PortasDoMini portas_;
  std::atomic<bool> ocupado_{false};
  std::atomic<bool> sair_ao_fim_{false};
  mutable std::mutex mutex_;
  EstadoMini estado_;
  bool sem_janela_ = false;  // this flow's window could not be made
};

}  // namespace lirno::mini
