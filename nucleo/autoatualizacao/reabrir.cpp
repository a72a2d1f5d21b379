// The relaunch of the restored launcher.
#include "nucleo/autoatualizacao/reabrir.hpp"

#include "nucleo/autoatualizacao/rotinas.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/filho.hpp"
#include "plataforma/processos.hpp"

namespace lirno::autoatualizacao {

namespace pf = plataforma;

Resultado<void> reabrir_launcher(const std::filesystem::path& caminho) {
  // A folder at the path, with links followed, is taken as an application bundle and handed to
  // "open" with "-n", which asks for a new instance. A failed metadata read falls through to
  // starting the path directly.
  if (auto m = pf::ler_metadados(caminho, pf::Ligacoes::Seguir);
      m.ok() && m->tipo == pf::TipoEntrada::Pasta) {
    auto programa = pf::localizar_programa("open");
    if (!programa.ok()) return erro_de_io(programa.erro());
    auto r = pf::iniciar_filho(*programa, {"-n", caminho.string()});
    if (!r.ok()) return erro_de_io(r.erro());
    return {};  // the handle goes, the program keeps running
  }
  // Any other entry is started itself, with no arguments. Its error is already an Erro and passes
  // through unchanged.
  auto r = iniciar_destacado(caminho, {});
  if (!r.ok()) return std::move(r).erro();
  return {};
}

}  // namespace lirno::autoatualizacao
