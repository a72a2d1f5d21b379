// What the running launcher does with a later launch's arguments: start the mini flow for
// an "--atualizar-app" request, or hand a launch request to the catalog page as the event
// "entrada" and bring the catalog window to the front.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "src/linha_de_comando/argumentos.hpp"

namespace lirno::aplicativo {

inline constexpr std::string_view kEventoEntrada = "entrada";

struct PortasDaSegundaInstancia {
  // The mini flow of a handed-over request (the launcher keeps running after it).
  std::function<void(const std::string& id)> iniciar_mini;
  // Sends "entrada" to the pages (the command layer writes its payload); a failure is
  // dropped by the caller.
  std::function<void(const linha_de_comando::Entrada&)> emitir_entrada;
  std::function<void()> mostrar_principal;
};

// `lista_completa`: the second process's arguments, its program path first.
void tratar_segunda_instancia(const linha_de_comando::Argumentos& lista_completa,
                              const PortasDaSegundaInstancia& portas);

}  // namespace lirno::aplicativo
