// What the commands need from around them, as ports: the desktop shell (windows, tray,
// events, the event loop's end), the launcher's own install and uninstall, and the few
// facts of the system. The command layer holds no GTK and no installer code of its own;
// the shell and the installer module fill these in, and tests fill them with fakes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/servico/fachada.hpp"
#include "plataforma/registro.hpp"

namespace lirno::comandos {

// The window "principal" as the framework reports it.
enum class Visibilidade : std::uint8_t { Ausente, Visivel, Oculta, Falhou };

// Every port may be called from any thread (the workers of the long commands call them):
// the shell posts its window and tray work to its main loop.
struct PortaDoShell {
  // Sends an event with its JSON payload to every window and listener; failures dropped.
  std::function<void(std::string_view evento, std::string_view json)> emitir;
  std::function<Visibilidade()> visibilidade_principal;
  // Starts moving the calling window with the mouse; false when the window system refused.
  std::function<bool(std::string_view janela)> arrastar_janela;
  // Closes the window "mini" when it exists; failures dropped.
  std::function<void()> fechar_janela_mini;
  // Rebuilds the tray menu from a fresh view; nothing when there is no tray icon.
  std::function<void()> refazer_menu_bandeja;
  // Asks the event loop to end with the exit code; false when it could not be asked.
  std::function<bool(int codigo)> pedir_saida;
  // Ends the process at once with the exit code.
  std::function<void(int codigo)> encerrar_ja;
};

// A stage report of the launcher's own install or uninstall: (stage text, percent).
using Progresso = std::function<void(std::string_view etapa, std::uint8_t pct)>;

// The launcher's own install, uninstall and autostart. The two tasks run on a worker and
// answer success or the page's code ("em-uso", "programas-abertos", "sistema", empty ids),
// reporting their stages through the given callback; the uninstall task removes the apps
// through the given service when asked to.
struct PortaDaInstalacao {
  std::function<ResultadoDe<void, ErroComando>(const Progresso& progresso)>
      tarefa_instalar_launcher;
  std::function<ResultadoDe<void, ErroComando>(const Progresso& progresso,
                                               std::shared_ptr<servico::Fachada> servico,
                                               bool remover_programas)>
      tarefa_desinstalar_launcher;
  // The desktop shortcut's path: the desktop folder, the product name and ".lnk".
  std::function<std::filesystem::path(const LocaisDoLauncher& locais)> atalho_area_de_trabalho;
  // Writes a shell link to `alvo` with the description; the error's text on failure.
  std::function<ResultadoDe<void, std::string>(const std::filesystem::path& atalho,
                                               const std::filesystem::path& alvo,
                                               std::string_view descricao)>
      escrever_atalho;
  // Writes (ativo) or deletes the autostart value; the error's text on failure.
  std::function<ResultadoDe<void, std::string>(const LocaisDoLauncher& locais, bool ativo)>
      definir_autoinicio;
};

struct PortaDoSistema {
  std::function<std::optional<LocaisDoLauncher>()> localizar_launcher;
  // The registry whose HKCU holds the Run value and the brand key.
  std::shared_ptr<plataforma::Registro> registro;
  // The running executable; empty when the system cannot tell.
  std::filesystem::path executavel;
  // The process's arguments after the program's path, and its id (the launcher swap).
  std::vector<std::string> argumentos;
  std::uint32_t pid = 0;
  // Starts a program without arguments, detached; false when it did not start.
  std::function<bool(const std::filesystem::path& programa)> iniciar_programa;
  // Arranges for the uninstaller's temporary copy to be removed after the process ends.
  std::function<void(const std::filesystem::path& exe)> agendar_remocao_do_desinstalador;
};

// The ports of the system that exist in every build: the launcher's locations, the
// user's registry, the executable's path, the process id and the detached start. The
// uninstaller copy's removal is the program's, and its assembly sets it.
PortaDoSistema sistema_real(std::vector<std::string> argumentos);

}  // namespace lirno::comandos
