// The answer channel of one call: it answers exactly once. A second answer is dropped, and a
// channel whose last holder goes away unanswered (a work that was dropped, a thread that
// never started, an exception that ended a body) answers "sistema" by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nucleo/base/erro.hpp"

namespace lirno::comandos {

// How a call ended, as the page bridge hands it to the page.
struct Desfecho {
  enum class Tipo : std::uint8_t {
    Resolve,       // the call resolves with the JSON value
    Rejeita,       // the call rejects with the JSON error object {"codigo", "ids"}
    RejeitaTexto,  // the call rejects with a plain text (refusals of the call itself)
  };
  Tipo tipo = Tipo::Resolve;
  std::string conteudo;
  bool operator==(const Desfecho&) const = default;
};

// Receives the one answer; it may run on any thread. What it throws is dropped.
using Responder = std::function<void(Desfecho)>;

// The error of a body that failed without a more precise code, of a worker that did not
// complete and of a thread that could not start.
inline const ErroComando kErroSistema{"sistema", {}};

// Copies share one channel.
class Resposta {
 public:
  explicit Resposta(Responder responder);

  void resolver(std::string json) const;
  void rejeitar(const ErroComando& erro) const;
  void rejeitar_texto(std::string texto) const;
  bool dada() const;

 private:
  struct Canal;
  std::shared_ptr<Canal> canal_;
};

}  // namespace lirno::comandos
