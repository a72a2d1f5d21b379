// The desktop application: from the start-up's hand-over to the end of the process. It
// joins the framework layer, the web bridge, the windows, the tray, the mini flow, the
// single instance and the command layer, and never returns once its loop has run.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "src/janelas/laco.hpp"
#include "src/mini/fluxo_mini.hpp"
#include "src/ponte/ponte.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::aplicativo {

// What the shell offers the command layer. Every member may be used from the main thread;
// those marked so also from any thread.
struct PortasDoShell {
  // Ends the loop with the code, without any barrier (any thread).
  janelas::FuncaoDeSaida encerrar_laco;
  // Show, restore and focus the window; false when it does not exist.
  std::function<bool(std::string_view rotulo)> mostrar_janela;
  // Starts moving the window with the mouse; false when that cannot start.
  std::function<bool(std::string_view rotulo)> arrastar_janela;
  // Rebuilds the tray menu from fresh views on a worker and applies it on the main thread;
  // returns at once, and does nothing without a tray icon (any thread).
  std::function<void()> refazer_menu_bandeja;
  // Sends an event to the pages that listen (any thread).
  std::function<ResultadoDe<void, ponte::EventoRecusado>(std::string_view nome,
                                                         std::string_view payload_json)>
      emitir;
  // The mini flow's state and end ("mini_estado", "mini_fechar").
  mini::FluxoMini* fluxo_mini = nullptr;
};

// The command layer as the shell needs it: the dispatcher the bridge hands admitted calls
// to, and the exit every end of the application goes through.
struct CamadaDeComandos {
  std::unique_ptr<ponte::Despachante> despachante;
  janelas::FuncaoDeSaida sair;
};
using FabricaDeComandos =
    std::function<CamadaDeComandos(const programa::Aplicacao& app, const PortasDoShell& portas)>;

// Until the command layer joins: no application command (the bridge answers "Command X not
// found"), and the exit goes straight to the loop.
CamadaDeComandos comandos_provisorios(const programa::Aplicacao& app, const PortasDoShell& portas);

// Runs the application. Returns only when it could not start before its loop (exit code
// 101, after the hand-over start's confirmation when there is no display) or when this
// process handed its request to the running launcher (0); once the loop has run, the
// process ends with _exit and the loop's code (101 when the set-up failed).
int executar_aplicacao(programa::Aplicacao app, const FabricaDeComandos& fabrica);

}  // namespace lirno::aplicativo
