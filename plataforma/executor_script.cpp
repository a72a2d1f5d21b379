// The script runner's mechanics, over the child-process, clock and waiting seams.
#include "plataforma/executor_script.hpp"

#include "plataforma/filho.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/variaveis.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

// Polls rather than blocking on aguardar, so the limit is kept from outside: each round asks
// consultar and then sleeps `intervalo`, which with the defaults is about 200 rounds of 100 ms
// before the 20 s limit ends the script.
void executar_script(const fs::path& programa, const std::vector<std::string>& argumentos,
                     const std::vector<std::pair<std::string, std::string>>& variaveis,
                     const TemposDoExecutor& tempos) {
  OpcoesFilho opcoes;
  opcoes.sem_variaveis = {std::string(kVariavelModulos)};
  opcoes.variaveis = variaveis;
  auto filho = iniciar_filho(programa, argumentos, opcoes);
  // A failed start, injected or real, returns silently, since nothing is reported to the caller.
  if (!filho.ok()) return;
  const auto prazo = agora_monotonico() + tempos.limite;
  while (agora_monotonico() < prazo) {
    auto fim = filho->consultar();
    // A failed query counts as still running, so the loop keeps polling until the deadline ends
    // the program.
    if (fim.ok() && fim->has_value()) {
      esperar(tempos.pausa_final);
      return;
    }
    esperar(tempos.intervalo);
  }
  (void)filho->terminar();
}

fs::path caminho_do_powershell() {
  const std::string raiz = ler_variavel("SystemRoot").value_or("C:\\Windows");
  return fs::path(raiz) / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

std::vector<std::string> argumentos_do_powershell(std::string_view script) {
  return {"-NoProfile", "-NonInteractive", "-Command", std::string(script)};
}

}  // namespace lirno::plataforma
