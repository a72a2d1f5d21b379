// The answer channel: one atomic mark decides which answer goes out, and the channel's
// destructor gives the answer that nobody gave.
#include "src/comandos/resposta.hpp"

#include <atomic>

#include "src/comandos/contrato_json.hpp"

namespace lirno::comandos {

struct Resposta::Canal {
  explicit Canal(Responder r) : responder(std::move(r)) {}
  ~Canal() {
    try {
      entregar({Desfecho::Tipo::Rejeita, std::string(kJsonErroSistema)});
    } catch (...) {
      // Out of memory for the text itself: nothing more can be done here.
    }
  }
  Canal(const Canal&) = delete;
  Canal& operator=(const Canal&) = delete;

  void entregar(Desfecho d) noexcept {
    if (dada.exchange(true)) return;
    try {
      if (responder) responder(std::move(d));
    } catch (...) {
      // The bridge's own failure to deliver: the page's call stays unanswered, the
      // backend goes on.
    }
  }

  Responder responder;
  std::atomic<bool> dada{false};
};

Resposta::Resposta(Responder responder) : canal_(std::make_shared<Canal>(std::move(responder))) {}

void Resposta::resolver(std::string json) const {
  canal_->entregar({Desfecho::Tipo::Resolve, std::move(json)});
}

void Resposta::rejeitar(const ErroComando& erro) const {
  canal_->entregar({Desfecho::Tipo::Rejeita, serializar_erro_comando(erro)});
}

void Resposta::rejeitar_texto(std::string texto) const {
  canal_->entregar({Desfecho::Tipo::RejeitaTexto, std::move(texto)});
}

bool Resposta::dada() const { return canal_->dada.load(); }

}  // namespace lirno::comandos
