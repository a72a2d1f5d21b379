// A user profile of its own for the launcher's install and uninstall tests: environment,
// registry root, fake time, the launcher's locations there, a "running executable" with
// known bytes, and the stage reports a flow made.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/remocao_de_pasta.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

using Etapas = std::vector<std::pair<std::string, int>>;

class PerfilDoLauncher : public ::testing::Test {
 protected:
  PerfilDoLauncher() {
    gravar(origem, conteudo_da_origem);
    (void)plataforma::definir_modo(origem, 0755);
  }
  ~PerfilDoLauncher() override {
    plataforma::limpar_falhas();
    plataforma::limpar_falhas_troca();
    plataforma::limpar_falhas_registro();
    plataforma::limpar_falhas_remocao();
  }

  // The same locations moved below a folder of their own, for one case of a table.
  LocaisDoLauncher locais_em(const std::string& nome) const {
    LocaisDoLauncher l = locais;
    const std::filesystem::path raiz = ambiente.raiz() / nome;
    l.pasta = raiz / "local" / l.nome_produto;
    l.pasta_programas = raiz / "roaming" / "Programs";
    l.pasta_area_de_trabalho = raiz / "Desktop";
    return l;
  }
  plataforma::Registro registro_em(const std::string& nome) const {
    return plataforma::Registro(ambiente.raiz() / nome / "registro");
  }
  // The pauses made since `inicio` of them had been made.
  std::vector<std::chrono::milliseconds> pausas_desde(std::size_t inicio) const {
    const auto todas = tempo.pausas();
    return {todas.begin() + static_cast<std::ptrdiff_t>(inicio), todas.end()};
  }

  static LocaisDoLauncher locais_do_perfil() {
    auto l = localizar_launcher();
    if (!l) throw std::runtime_error("the test profile must locate the launcher");
    return *l;
  }

  AmbienteDeTeste ambiente;
  TempoFalso tempo;
  plataforma::Registro registro = plataforma::Registro::do_usuario();
  LocaisDoLauncher locais = locais_do_perfil();
  // 5,000 bytes: 4 KiB rounded down.
  const std::string conteudo_da_origem = "MZ" + std::string(4998, 'L');
  const std::filesystem::path origem = ambiente.raiz() / "Downloads" / "instalador.exe";
  std::filesystem::path instalado = locais.pasta / "lnlauncher-app.exe";

  Etapas etapas;
  instalacao::Progresso progresso = [this](std::string_view etapa, std::uint8_t pct) {
    etapas.emplace_back(std::string(etapa), pct);
  };
};

}  // namespace lirno::teste
