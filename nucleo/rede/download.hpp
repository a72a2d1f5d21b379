// The HTTPS download: one shared HTTP agent and whole-resource GETs under a byte cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::rede {

// Settings that tests change; the program uses the defaults.
struct OpcoesAgente {
  // A PEM root certificate trusted in addition to the built-in ones.
  std::string raiz_extra;
  // curl "connect to" entries, "host:port:address:port", so that addresses keep
  // their real form while the connection goes elsewhere.
  std::vector<std::string> conectar_a;
  std::chrono::milliseconds tempo_conexao{30'000};
  std::chrono::milliseconds tempo_total{120'000};
};

class Agente;

std::shared_ptr<Agente> criar_agente();
std::shared_ptr<Agente> criar_agente(OpcoesAgente opcoes);

// GET of `url`; the body is refused once it exceeds `teto` bytes.
Resultado<std::vector<std::uint8_t>> baixar(Agente& agente, std::string_view url,
                                            std::uint64_t teto);

// Where a body goes as it arrives, so that a large one is held once and its digests are
// taken while the transfer runs.
class ReceptorDeCorpo {
 public:
  virtual ~ReceptorDeCorpo() = default;
  // Once, when the final answer is a 200 with a sound framing, before any of its body:
  // the length the server announced, if any (it may exceed the cap; then the body is
  // refused once it passes the cap). False ends the transfer as out of memory.
  virtual bool comecar(std::optional<std::uint64_t> anunciado) = 0;
  // The next bytes of the body, in order, never beyond the cap. False ends the transfer
  // as out of memory.
  virtual bool receber(std::span<const std::uint8_t> bytes) = 0;
};

// `baixar` with the body handed to `receptor` instead of kept: the same requests, caps
// and errors. On failure the receptor may have seen part of a body; its bytes are not a
// whole resource.
Resultado<void> baixar_para(Agente& agente, std::string_view url, std::uint64_t teto,
                            ReceptorDeCorpo& receptor);

// The HTTP agent: one client and its connection cache, shared by every download.
// Thread-safe; downloads through one agent run one at a time.
class Agente {
 public:
  ~Agente();
  Agente(const Agente&) = delete;
  Agente& operator=(const Agente&) = delete;

 private:
  struct Estado;
  explicit Agente(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> estado_;

  friend std::shared_ptr<Agente> criar_agente(OpcoesAgente opcoes);
  friend Resultado<void> baixar_para(Agente& agente, std::string_view url, std::uint64_t teto,
                                     ReceptorDeCorpo& receptor);
};

}  // namespace lirno::rede
