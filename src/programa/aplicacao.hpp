// What the start-up hands to the application (windows, tray, commands): the run mode and
// every request that the command line carried, decided once and never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/servico/fachada.hpp"
#include "src/linha_de_comando/argumentos.hpp"

namespace lirno::programa {

enum class Modo : std::uint8_t { Normal = 0, Instalar = 1, Desinstalar = 2 };
// "normal", "instalar", "desinstalar": the names the pages get. Inline, so that the
// command layer reads the mode without linking the start-up.
constexpr std::string_view nome_do_modo(Modo modo) {
  switch (modo) {
    case Modo::Normal: return "normal";
    case Modo::Instalar: return "instalar";
    case Modo::Desinstalar: return "desinstalar";
  }
  return "normal";
}

struct Aplicacao {
  Modo modo = Modo::Normal;
  // Only a normal start registers as the single instance and may run the mini flow.
  bool partida_normal = true;
  std::optional<std::string> tela;                                  // "--tela"
  std::optional<linha_de_comando::PosAtualizacao> pos_atualizacao;  // "--pos-atualizacao"
  std::optional<linha_de_comando::Entrada> pendente;                // the launch request
  std::optional<std::string> atualizar_app;                         // "--atualizar-app"
  bool bandeja = false;                                             // "--bandeja"
  std::shared_ptr<servico::Fachada> fachada;
  // The whole command line, program path first: what a second launch hands over.
  linha_de_comando::Argumentos lista_completa;
};

// Exit codes of the command-line flows and of a start that could not build its windows.
inline constexpr int kSaidaFeito = 0;
inline constexpr int kSaidaFalhou = 1;
inline constexpr int kSaidaEmUso = 2;
inline constexpr int kSaidaSemAplicacao = 101;

}  // namespace lirno::programa
