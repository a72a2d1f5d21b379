// The demo host run on a copy of a built demo folder (keys, certificates and port), with its
// standard output read line by line. Shared by the window tests and the start benchmark, so
// that both wait for the host the same way.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/apoio/tela_virtual.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

class HostDemo {
 public:
  // Copies `modelo` to `pasta`. `porta` gives the copy a port of its own, for a run with no
  // demo launcher (which is built to reach the model's port).
  HostDemo(std::filesystem::path programa, const std::filesystem::path& modelo,
           std::filesystem::path pasta, std::optional<std::uint16_t> porta = std::nullopt)
      : programa_(std::move(programa)), pasta_(std::move(pasta)) {
    std::filesystem::copy(modelo, pasta_, std::filesystem::copy_options::recursive);
    if (porta) gravar(pasta_ / "porta", std::to_string(*porta));
  }
  ~HostDemo() { parar(); }

  // Started, and serving; `novo` starts over from the first catalog.
  bool iniciar(bool novo) {
    std::vector<std::string> args{programa_.string(), "servir"};
    if (novo) args.emplace_back("--novo");
    args.push_back(pasta_.string());
    leitura_ = processo_.iniciar_lendo(args);
    return leitura_ >= 0 && linha().rfind("lirno-demo: servindo", 0) == 0;
  }
  std::string linha() { return ler_linha(leitura_, std::chrono::seconds(20)); }
  void parar() {
    processo_.parar();
    if (leitura_ >= 0) ::close(leitura_);
    leitura_ = -1;
  }

 private:
  std::filesystem::path programa_;
  std::filesystem::path pasta_;
  ProcessoAuxiliar processo_;
  int leitura_ = -1;
};

}  // namespace lirno::teste
