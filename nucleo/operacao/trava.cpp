// Breaking an abandoned lock safely. Deleting a stale "trava" and creating a new one are
// two steps: two processes that both saw the same stale file could each delete it in
// turn, the second deleting the lock the first had just created, and both would hold
// the lock. So every creation and every breaking of "trava" happens while holding an
// advisory lock on the companion file "trava.guarda", and the age is read again under
// it: at most one process at a time decides, and a file created by another process is
// always seen as fresh. The system drops that advisory lock when its process dies, so
// it cannot itself be abandoned. Only releasing and renewing happen without it.
#include "nucleo/operacao/trava.hpp"

#include <chrono>
#include <thread>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/bloqueio.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::operacao {

namespace pf = plataforma;

namespace {

enum class Tentativa { Tomada, Ocupada };

// One attempt under the guard: create, or break an abandoned file and create at once.
Resultado<Tentativa> tentar(const std::filesystem::path& caminho,
                            const std::filesystem::path& guarda) {
  auto bloqueio = pf::bloquear_arquivo(guarda);
  if (!bloqueio.ok()) return erro_de_io(bloqueio.erro());
  for (;;) {
    auto novo = pf::criar_novo(caminho);
    if (novo.ok()) {
      (void)novo->fechar();
      return Tentativa::Tomada;
    }
    if (novo.erro().codigo_windows != pf::codigo::kArquivoExiste) return erro_de_io(novo.erro());
    auto escrita = pf::ultima_escrita_ns(caminho);
    if (!escrita.ok()) return Tentativa::Ocupada;  // vanished meanwhile: try again later
    const std::int64_t agora = pf::agora_ns();
    // A time in the future counts as held: the clock may have been set back.
    if (*escrita > agora || agora - *escrita < kIdadeAbandonadaNs) return Tentativa::Ocupada;
    // Abandoned. A file that cannot be deleted counts as held, so the waiting limit
    // still ends the take.
    if (!pf::remover_arquivo(caminho).ok()) return Tentativa::Ocupada;
  }
}

}  // namespace

Resultado<Trava> Trava::adquirir(const std::filesystem::path& pasta_estado,
                                 std::uint64_t espera_ms) {
  const std::filesystem::path caminho = pasta_estado / kArquivoTrava;
  const std::filesystem::path guarda = pasta_estado / kArquivoGuardaTrava;
  std::uint64_t esperado = 0;
  for (;;) {
    auto r = tentar(caminho, guarda);
    if (!r.ok()) return std::move(r).erro();
    if (*r == Tentativa::Tomada) return Trava(caminho);
    if (esperado >= espera_ms) return Erro(TipoErro::Sistema, std::string(kTextoTravaOcupada));
    pf::esperar(std::chrono::milliseconds(kPassoEsperaMs));
    esperado += kPassoEsperaMs;
  }
}

Resultado<Trava> Trava::tomar(const std::filesystem::path& pasta_estado, std::uint64_t espera_ms,
                              Estado& estado, bool& recuperado) {
  auto trava = adquirir(pasta_estado, espera_ms);
  if (!trava.ok()) return trava;
  auto carregado = carregar_estado(pasta_estado, recuperado);
  if (!carregado.ok()) return std::move(carregado).erro();  // the guard releases the lock
  estado = std::move(*carregado);
  return trava;
}

Trava& Trava::operator=(Trava&& o) noexcept {
  if (this != &o) {
    soltar();
    caminho_ = std::move(o.caminho_);
    o.caminho_.clear();
  }
  return *this;
}

void Trava::soltar() noexcept {
  if (caminho_.empty()) return;
  (void)pf::remover_arquivo(caminho_);
  caminho_.clear();
}

void renovar_trava(const std::filesystem::path& pasta_estado) noexcept {
  try {
    (void)pf::escrever_arquivo(pasta_estado / kArquivoTrava, "");
  } catch (...) {
  }
}

}  // namespace lirno::operacao
