// The demo host run on a copy of a built demo folder (keys and certificates) on a port of its
// own, with its standard output read line by line. Shared by the window tests and the start
// benchmark, so that both wait for the host the same way.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/apoio/servidor_tls.hpp"
#include "tests/apoio/tela_virtual.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

class HostDemo {
 public:
  // The variable that gives the demo launcher's probe the port of the copy it talks to.
  static constexpr const char* kVariavelPorta = "LIRNO_DEMO_PORTA";

  // Copies `modelo` to `pasta`, with a port of its own: never the model's, which the demo
  // that scripts/demo opens from the same build folder holds.
  HostDemo(std::filesystem::path programa, const std::filesystem::path& modelo,
           std::filesystem::path pasta)
      : programa_(std::move(programa)), pasta_(std::move(pasta)) {
    std::filesystem::copy(modelo, pasta_, std::filesystem::copy_options::recursive);
    const int do_modelo = std::stoi(ler(modelo / "porta"));
    do porta_ = porta_livre();
    while (porta_ == do_modelo);
    gravar(pasta_ / "porta", std::to_string(porta_));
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
  std::uint16_t porta() const { return porta_; }
  void parar() {
    processo_.parar();
    if (leitura_ >= 0) ::close(leitura_);
    leitura_ = -1;
  }

 private:
  std::filesystem::path programa_;
  std::filesystem::path pasta_;
  std::uint16_t porta_ = 0;
  ProcessoAuxiliar processo_;
  int leitura_ = -1;
};

}  // namespace lirno::teste
