// The command-line uninstall flows and the uninstaller's relocation. The temporary copy is
// removed by a detached process of our own that is given the paths as paths: no command
// line is ever built from them, so a folder name cannot become a command.
#include "src/programa/desinstalacao.hpp"

#include <string>

#include <limits>

#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/pasta_do_usuario.hpp"
#include "plataforma/processos.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/remocao_adiada.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::programa {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

// Compared by value with the `codigo` of the service's errors; any code other than these two ends
// in the generic failure exit.
constexpr std::string_view kCodigoEmUso = "em-uso";
constexpr std::string_view kCodigoAppDesconhecido = "app-desconhecido";

// Only A–Z are folded, so "DESINSTALAR.EXE" matches kNomeDaCopia while any other byte must match
// exactly; texts of different length never match.
bool iguais_sem_caixa_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto baixa = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baixa(a[i]) != baixa(b[i])) return false;
  }
  return true;
}

}  // namespace

// An unknown id counts as done, so running an app's Uninstall entry again after the app is gone
// still exits 0 and shows no box.
int executar_desinstalar_app(servico::Fachada& fachada,
                             const linha_de_comando::PedidoDesinstalarApp& pedido,
                             caixa_de_mensagem::CaixaDeMensagem& caixa) {
  const auto r = fachada.desinstalar(pedido.id);
  if (r.ok() || r.erro().codigo == kCodigoAppDesconhecido) return kSaidaFeito;
  const bool em_uso = r.erro().codigo == kCodigoEmUso;
  // A silent request gets the same exit code as a visible one, only without the box.
  if (!pedido.silencioso)
    caixa.informar(kTituloDaCaixa, em_uso ? kTextoAppAberto : kTextoNaoDesinstalou);
  return em_uso ? kSaidaEmUso : kSaidaFalhou;
}

// Any error other than em-uso, including a code this launcher does not know, maps to 1.
int executar_remover_programas(servico::Fachada& fachada) {
  const auto r = fachada.remover_todos();
  if (r.ok()) return kSaidaFeito;
  return r.erro().codigo == kCodigoEmUso ? kSaidaEmUso : kSaidaFalhou;
}

// The same outcome as executar_remover_programas in flow-end terms; this function never answers
// EmUso, which stands for the launcher's own files.
FimDoFluxo remover_todos_os_programas(servico::Fachada& fachada) {
  const auto r = fachada.remover_todos();
  if (r.ok()) return FimDoFluxo::Concluido;
  return r.erro().codigo == kCodigoEmUso ? FimDoFluxo::ProgramasAbertos : FimDoFluxo::Outro;
}

// Example: exe = T/Lirno-Launcher-Desinstalar-42/desinstalar.exe passes when canonical(T) equals
// pasta_temporaria. The folder name's prefix is not checked here. Only the grandparent is made
// canonical, so `pasta_temporaria` must already be canonical to compare equal.
bool eh_copia_do_desinstalador(const fs::path& exe, const fs::path& pasta_temporaria) {
  if (!iguais_sem_caixa_ascii(exe.filename().string(), kNomeDaCopia)) return false;
  const fs::path pasta = exe.parent_path();
  const fs::path acima = pasta.parent_path();
  // A relative path or a root gives an empty parent or a parent equal to itself, and neither can
  // be the copy's folder.
  if (pasta.empty() || acima.empty() || acima == pasta) return false;
  auto canonica = pf::caminho_canonico(acima);
  return canonica.ok() && *canonica == pasta_temporaria;
}

// Reads the starter's process id back from the folder name that realocar_desinstalador built:
// "Lirno-Launcher-Desinstalar-4312" gives 4312.
void aguardar_quem_realocou(const fs::path& exe, std::chrono::milliseconds limite) {
  auto temporaria = pf::pasta_temporaria_do_usuario();
  if (!temporaria.ok()) return;
  auto canonica = pf::caminho_canonico(*temporaria);
  if (!canonica.ok() || !eh_copia_do_desinstalador(exe, *canonica)) return;
  const std::string pasta = exe.parent_path().filename().string();
  // A name no longer than the prefix leaves no digits to read.
  if (pasta.size() <= kPrefixoDaPastaDaCopia.size()) return;
  const std::string digitos = pasta.substr(kPrefixoDaPastaDaCopia.size());
  // With at most 10 decimal digits and at least one, std::stoull can neither throw
  // invalid_argument nor exceed the range of unsigned long long.
  if (digitos.size() > 10 || digitos.find_first_not_of("0123456789") != std::string::npos) return;
  const unsigned long long pid = std::stoull(digitos);
  // This process's own id would keep the loop waiting the whole limit, since this process is
  // alive.
  if (pid == 0 || pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()) ||
      static_cast<pid_t>(pid) == pf::pid_atual())
    return;
  // Polls every 20 ms while the process can still be found, so the default 5000 ms limit allows at
  // most 250 sleeps.
  for (std::chrono::milliseconds esperado{0};
       esperado < limite && pf::executavel_do_processo(static_cast<pid_t>(pid));
       esperado += kPassoDaEsperaDeQuemRealocou)
    pf::esperar(kPassoDaEsperaDeQuemRealocou);
}

// An uninstaller that is not the copy returns untouched; the result of remover_ao_terminar is
// dropped, since the removal is best effort.
void agendar_remocao_do_desinstalador(const fs::path& exe) {
  auto temporaria = pf::pasta_temporaria_do_usuario();
  if (!temporaria.ok()) return;
  auto canonica = pf::caminho_canonico(*temporaria);
  if (!canonica.ok() || !eh_copia_do_desinstalador(exe, *canonica)) return;
  (void)pf::remover_ao_terminar(exe, kEsperaDoFimDoDesinstalador);
}

// The folder is named after this process's id, the number aguardar_quem_realocou in the copy reads
// back so it can wait for this process to end.
bool realocar_desinstalador(const fs::path& exe, const linha_de_comando::Argumentos& argumentos) {
  auto temporaria = pf::pasta_temporaria_do_usuario();
  if (!temporaria.ok()) return false;
  const fs::path pasta =
      *temporaria / (std::string(kPrefixoDaPastaDaCopia) + std::to_string(pf::pid_atual()));
  if (!pf::criar_pastas(pasta).ok()) return false;
  const fs::path copia = pasta / kNomeDaCopia;
  if (!pf::copiar_arquivo(exe, copia).ok()) return false;
  // True once the copy has started; executar_partida then exits with 0 while the copy carries on
  // with the same arguments.
  return pf::iniciar_destacado(copia, argumentos).ok();
}

}  // namespace lirno::programa
