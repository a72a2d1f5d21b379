// The update check behind the tray: what one check does with the service's answer
// (tooltip, notification, main window, menu, events), and the periodic thread's rhythm.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/servico/fachada.hpp"

namespace lirno::bandeja {

inline constexpr std::string_view kEventoCatalogoVerificado = "catalogo-verificado";
inline constexpr std::string_view kEventoVerificado = "verificado";
inline constexpr std::chrono::milliseconds kPrimeiraVerificacao{30'000};
inline constexpr std::chrono::milliseconds kIntervaloVerificacao{21'600'000};

// What a check does outside the service. Each hands its work to the main thread; the
// order of the calls is the order in which they happen there.
struct PortasDaVerificacao {
  std::function<void(std::string dica)> definir_dica;
  std::function<void(std::string titulo, std::string corpo)> notificar;
  std::function<void()> mostrar_principal;
  std::function<void()> refazer_menu;
  // An event with a null payload to every page; a failure is dropped.
  std::function<void(std::string_view evento)> emitir;
};

// One check, periodic (manual false) or asked for from the tray menu. Blocks the calling
// thread for as long as the service works.
void verificar_atualizacoes(servico::Fachada& fachada, const PortasDaVerificacao& portas,
                            bool manual);

// Pauses the periodic thread; answers false to stop the loop (tests only: the real one
// always goes on).
using Dormir = std::function<bool(std::chrono::milliseconds)>;
// 30 s, a check, then a check every 6 hours counted from the end of the previous one.
void verificar_periodicamente(servico::Fachada& fachada, const PortasDaVerificacao& portas,
                              const Dormir& dormir);

}  // namespace lirno::bandeja
