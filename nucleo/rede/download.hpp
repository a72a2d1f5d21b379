// The HTTPS download: one shared HTTP agent and whole-resource GETs under a byte cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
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
  friend Resultado<std::vector<std::uint8_t>> baixar(Agente& agente, std::string_view url,
                                                     std::uint64_t teto);
};

}  // namespace lirno::rede
