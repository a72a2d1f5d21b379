// The start-up threads' bodies.
#include "src/aplicativo/tarefas_de_partida.hpp"

#include "nucleo/base/configuracao.hpp"

namespace lirno::aplicativo {

namespace {

// The running program is the installed launcher.
std::optional<LocaisDoLauncher> instalado(const PortasDasTarefas& p) {
  // Returns the launcher's locations only when the launcher is found, the running executable's
  // path can be read, and that executable lies in the launcher's folder; if any step fails it
  // returns nothing, and both tasks below then do nothing.
  auto locais = p.localizar_launcher();
  if (!locais) return std::nullopt;
  const auto exe = p.executavel();
  if (!exe || !p.exe_esta_na_pasta(locais->pasta, *exe)) return std::nullopt;
  return locais;
}

}  // namespace

void tarefa_parar_outros(const PortasDasTarefas& p) {
  if (auto locais = instalado(p)) p.parar_outras_instancias(*locais, p.pid);
}

void tarefa_reregistrar(const PortasDasTarefas& p) {
  if (auto locais = instalado(p)) p.registrar_launcher(*locais);
}

void tarefa_pos_atualizacao(const PortasDasTarefas& p, servico::Fachada& fachada,
                            const std::string& versao, const std::string& token) {
  // The swap is confirmed against the built-in kVersao. Both an empty answer and a false one end
  // the process with code 0; the return only matters if terminar_processo comes back.
  const auto confirmada = fachada.confirmar_troca(versao, token, std::string(kVersao));
  if (!confirmada || !*confirmada) {
    p.terminar_processo(0);
    return;
  }
  const auto locais = p.localizar_launcher();
  if (!locais) return;
  using plataforma::Colmeia;
  using plataforma::ValorRegistro;
  // The key is not created: an entry the user removed stays removed.
  if (!p.registro->chave_existe(Colmeia::HKCU, locais->chave_desinstalar)) return;
  // If writing DisplayVersion fails, the registration and the size are skipped as well.
  if (!p.registro->escrever_valor(Colmeia::HKCU, locais->chave_desinstalar, "DisplayVersion",
                                  ValorRegistro::sz(std::string(kVersao))))
    return;
  p.registrar_launcher(*locais);
  // EstimatedSize is stored in whole KiB, rounded down by the shift: 5,000,000 bytes >> 10 gives
  // 4882. A failed write is ignored.
  if (auto bytes = p.tamanho_do_arquivo(locais->pasta / kExecutavel)) {
    const auto kb = static_cast<std::uint32_t>(*bytes >> 10);
    (void)p.registro->escrever_valor(Colmeia::HKCU, locais->chave_desinstalar, "EstimatedSize",
                                     ValorRegistro::dword(kb));
  }
}

}  // namespace lirno::aplicativo
