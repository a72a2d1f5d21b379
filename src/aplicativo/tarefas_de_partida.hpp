// The short threads the catalog window's start leaves behind: stopping other launchers of
// the install folder and writing the launcher's registration again (only when this
// program is the installed launcher), or, on a freshly swapped-in launcher, confirming
// the swap and bringing its Uninstall entry up to date. Every failure is silent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/servico/fachada.hpp"
#include "plataforma/registro.hpp"

namespace lirno::aplicativo {

struct PortasDasTarefas {
  std::function<std::optional<LocaisDoLauncher>()> localizar_launcher;
  // The running executable's path; nothing when it cannot be read.
  std::function<std::optional<std::filesystem::path>()> executavel;
  std::function<bool(const std::filesystem::path& pasta, const std::filesystem::path& exe)>
      exe_esta_na_pasta;
  std::function<void(const LocaisDoLauncher&, std::uint32_t pid)> parar_outras_instancias;
  // Writes the launcher's registration values; a failure text is dropped.
  std::function<void(const LocaisDoLauncher&)> registrar_launcher;
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> tamanho_do_arquivo;
  plataforma::Registro* registro = nullptr;
  std::uint32_t pid = 0;
  // Ends the whole process at once.
  std::function<void(int codigo)> terminar_processo;
};

void tarefa_parar_outros(const PortasDasTarefas& portas);
void tarefa_reregistrar(const PortasDasTarefas& portas);
void tarefa_pos_atualizacao(const PortasDasTarefas& portas, servico::Fachada& fachada,
                            const std::string& versao, const std::string& token);

}  // namespace lirno::aplicativo
