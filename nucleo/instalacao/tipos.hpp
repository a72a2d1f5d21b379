// What the launcher's own install and uninstall share: how they fail, how they report
// their stages, and the paths of the installed executable and its shortcuts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "plataforma/resultado.hpp"

namespace lirno::instalacao {

struct ErroInstalacao {
  enum class Tipo : std::uint8_t {
    EmUso,             // the launcher's files stayed in use (code 5 or 32 at the last try)
    ProgramasAbertos,  // the uninstall's removal of the apps was refused: one is in use
    Outro,             // anything else; the text is for records, never shown
  };
  Tipo tipo = Tipo::Outro;
  std::string texto;

  static ErroInstalacao em_uso() { return {Tipo::EmUso, {}}; }
  static ErroInstalacao programas_abertos() { return {Tipo::ProgramasAbertos, {}}; }
  static ErroInstalacao outro(std::string texto) { return {Tipo::Outro, std::move(texto)}; }
  bool operator==(const ErroInstalacao&) const = default;
};

template <class T>
using ResultadoInstalacao = ResultadoDe<T, ErroInstalacao>;

// The page codes: "em-uso", "programas-abertos", and "sistema" for every other failure.
inline constexpr std::string_view kCodigoEmUso = "em-uso";
inline constexpr std::string_view kCodigoProgramasAbertos = "programas-abertos";
inline constexpr std::string_view kCodigoSistema = "sistema";
std::string_view codigo_da_instalacao(const ErroInstalacao& erro);

// A stage report (stage text, percent 0 to 100), called on the working thread in the order
// of the steps; the silent flows pass one that does nothing.
using Progresso = std::function<void(std::string_view etapa, std::uint8_t pct)>;

// The installed executable: the install folder joined with the executable's name.
std::filesystem::path executavel_instalado(const LocaisDoLauncher& locais);
// The Start-menu shortcut, in the brand folder of the Start menu's programs.
std::filesystem::path atalho_menu_iniciar(const LocaisDoLauncher& locais);
// The desktop shortcut.
std::filesystem::path atalho_area_de_trabalho(const LocaisDoLauncher& locais);

}  // namespace lirno::instalacao
