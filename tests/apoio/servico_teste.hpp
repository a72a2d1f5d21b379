// A real service over a temporary profile, reaching a loopback HTTPS server under the
// catalog's own host name.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "nucleo/servico/servico.hpp"
#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

class ServicoDeTeste {
 public:
  explicit ServicoDeTeste(std::chrono::milliseconds tempo_total = std::chrono::seconds(20));

  // Serves the catalog's files; a delegated catalog serves its certificate pair too.
  void servir(const CatalogoAssinado& a);
  // The service reads the clock as this time.
  void relogio(std::uint64_t agora);
  // A fresh service (same profile, server and configuration), as after a restart.
  void reiniciar();

  servico::Servico& servico() { return *servico_; }
  ServidorTls& servidor() { return servidor_; }
  Configuracao& configuracao() { return configuracao_; }
  Ambiente& ambiente() { return ambiente_; }
  std::filesystem::path pasta_estado() const { return ambiente_.pasta_base / "Estado"; }
  std::string ler_estado(const std::string& nome) const { return ler(pasta_estado() / nome); }

 private:
  AmbienteDeTeste variaveis_;
  AutoridadeTeste autoridade_;
  ServidorTls servidor_;
  Configuracao configuracao_ = configuracao_de_teste();
  Ambiente ambiente_;
  std::shared_ptr<rede::Agente> agente_;
  std::unique_ptr<servico::Servico> servico_;
};

}  // namespace lirno::teste
