// The swap task of the command "atualizar_launcher": decides whether a swap is due, runs
// it, and tells the caller what its outcome means.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/autoatualizacao/troca.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/launcher/preparado.hpp"

namespace lirno::autoatualizacao {

inline constexpr std::string_view kArgumentoPosAtualizacao = "--pos-atualizacao";
inline constexpr std::string_view kArgumentoBandeja = "--bandeja";

// What the task needs of the process, the service and the application around it.
struct PortaDaTroca {
  std::vector<std::string> argumentos;  // the command line after the program's name
  std::filesystem::path executavel;     // the running executable; empty when unknown
  std::uint32_t pid = 0;                // this process's id
  // The service's staging of the new launcher (the facade's preparar_troca).
  std::function<ResultadoDe<std::optional<launcher::LauncherPreparado>, ErroComando>()>
      preparar_troca;
  // The service's record of a failed swap (the facade's registrar_falha_do_launcher).
  std::function<void(const Erro&)> registrar_falha;
  // Asks the application to end with exit code 0, after a confirmed swap.
  std::function<void()> encerrar_aplicacao;
  std::chrono::milliseconds espera = kEsperaConfirmacao;
  // The exit barrier the swap holds around its renames; never null.
  BarreiraDeSaida* barreira = &barreira_de_saida();
};

// True when the swap was confirmed (the application is ending); false when there was
// nothing to do, another swap was running, or the swap was undone; an error code when it
// failed ("assinatura" for a refused signature, else "sistema") or the staging's own error.
ResultadoDe<bool, ErroComando> tarefa_troca_launcher(const PortaDaTroca& porta, bool bandeja);

}  // namespace lirno::autoatualizacao
