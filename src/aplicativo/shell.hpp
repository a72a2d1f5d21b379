// The desktop application: from the start-up's hand-over to the end of the process. It
// joins the framework layer, the web bridge, the windows, the tray, the mini flow, the
// single instance and the command layer, and never returns once its loop has run.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "src/comandos/contexto.hpp"
#include "src/janelas/janelas.hpp"
#include "src/janelas/laco.hpp"
#include "src/ponte/ponte.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::aplicativo {

// What the shell offers the command layer. Every member may be called from any thread:
// window work runs on the main thread, posted there when the caller is elsewhere.
struct PortasDoShell {
  // Ends the loop with the code, without any barrier.
  janelas::FuncaoDeSaida encerrar_laco;
  std::function<comandos::Visibilidade()> visibilidade_principal;
  // Starts moving the window with the mouse; false when that cannot start.
  std::function<bool(std::string_view rotulo)> arrastar_janela;
  // Asks the window "mini" to close; nothing when it is not there.
  std::function<void()> fechar_janela_mini;
  // Rebuilds the tray menu from fresh views on a worker and applies it on the main thread;
  // returns at once, and does nothing without a tray icon.
  std::function<void()> refazer_menu_bandeja;
  // Sends an event to the pages that listen.
  std::function<ResultadoDe<void, ponte::EventoRecusado>(std::string_view nome,
                                                         std::string_view payload_json)>
      emitir;
};

// The command layer as the shell needs it: its context (the mini state the flow writes and
// the commands read), the dispatcher the bridge hands admitted calls to, and the exit every
// end of the application goes through.
struct CamadaDeComandos {
  std::shared_ptr<comandos::Contexto> contexto;
  std::unique_ptr<ponte::Despachante> despachante;
  janelas::FuncaoDeSaida sair;
};
using FabricaDeComandos =
    std::function<CamadaDeComandos(const programa::Aplicacao& app, const PortasDoShell& portas)>;

// Called once on the main thread after a successful set-up, with the windows by label: the
// seam through which a probe (tests, the start benchmark) reads the real pages.
using ObservadorDoShell = std::function<void(janelas::Janelas& janelas)>;

// Runs the application. Returns only when it could not start before its loop (exit code
// 101, after the hand-over start's confirmation when there is no display) or when this
// process handed its request to the running launcher (0); once the loop has run, the
// process ends with _exit and the loop's code (101 when the set-up failed).
int executar_aplicacao(programa::Aplicacao app, const FabricaDeComandos& fabrica,
                       const ObservadorDoShell& observador = {});

}  // namespace lirno::aplicativo
