// The start-up sequence: everything the process does before its windows, as a decision
// over ports, so that every branch can be run with fakes. It serves the early exits,
// decides the run mode, lets the service clean up after an earlier launcher swap, looks
// for a launch request, and hands the rest to the application.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/servico/fachada.hpp"
#include "src/caixa_de_mensagem/caixa_de_mensagem.hpp"
#include "src/linha_de_comando/argumentos.hpp"
#include "src/programa/aplicacao.hpp"
#include "src/programa/fluxos_do_launcher.hpp"

namespace lirno::programa {

struct PortasDaPartida {
  // The running executable's path, read once by the entry point; nothing when unknown.
  std::optional<std::filesystem::path> executavel;
  // "--versao": writes the running version as the file's whole content.
  std::function<bool(const std::filesystem::path& arquivo)> gravar_versao;
  // The shared service: the real one, or the stub when the configuration cannot make it.
  std::function<std::shared_ptr<servico::Fachada>()> criar_fachada;
  std::function<std::optional<LocaisDoLauncher>()> localizar_launcher;
  std::function<bool(const std::filesystem::path& pasta, const std::filesystem::path& exe)>
      exe_esta_na_pasta;
  InstalarLauncher instalar_launcher;
  DesinstalarLauncher desinstalar_launcher;
  std::function<bool(const std::filesystem::path& exe, const linha_de_comando::Argumentos&)>
      realocar_desinstalador;
  std::function<void(const std::filesystem::path& exe)> agendar_remocao_do_desinstalador;
  // The copy lets the launcher that started it end before it stops the install folder's.
  std::function<void(const std::filesystem::path& exe)> aguardar_quem_realocou;
  // Starts the launcher restored by the swap check; false when it did not start.
  std::function<bool(const std::filesystem::path& exe)> reabrir_launcher;
  caixa_de_mensagem::CaixaDeMensagem* caixa = nullptr;
  // The application: windows, tray and event loop. It returns only when the application
  // could not be started (or a hand-over start gave way), with the exit code.
  std::function<int(Aplicacao)> executar_aplicacao;
};

// Runs the start-up over the full argument list (the program's path first) and answers the
// exit code the process ends with.
int executar_partida(const linha_de_comando::Argumentos& lista_completa,
                     const PortasDaPartida& portas);

}  // namespace lirno::programa
