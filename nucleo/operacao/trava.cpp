// Why the lock works as it does.
//
// Breaking an abandoned lock safely. Deleting a stale "trava" and creating a new one are
// two steps: two processes that both saw the same stale file could each delete it in
// turn, the second deleting the lock the first had just created, and both would hold
// the lock. So every creation and every breaking of "trava" happens while holding an
// advisory lock on the companion file "trava.guarda", and the file is judged again under
// it: at most one process at a time decides, and a file created by another process is
// always seen as fresh. The guard is only ever tried, never waited for: a process
// stopped while it holds the guard (suspended, under a debugger) would otherwise stall
// every other one, and each service behind its mutex, for as long. A busy guard counts
// as a held lock, so the waiting limit still ends the take.
//
// Telling a dead holder at once. The launcher stops its own other instances on purpose,
// so a lock left by a killed holder must not block every operation for an hour. The
// holder keeps an flock on "trava" itself for as long as it holds the lock (the system
// drops it when the process ends, however it ends) and marks the file as kept so, the
// mark set only once the flock is taken. The file gets both before it gets its name: a
// temporary file is created, locked and marked, then linked as "trava" (the link fails
// when the name exists) and its temporary name removed, so a holder killed at any point
// leaves either no "trava" or a marked one, never an unmarked one that would block for an
// hour; a temporary left behind goes with the other temporaries of dead processes. Every
// test of the flock happens under the guard. A marked file whose flock nobody holds
// was left by a holder that has ended: it is broken at once. A marked file whose flock
// is held belongs to a live process and is respected whatever its age. Only a file
// without the mark (from a launcher that kept no flock, a renewal that had to create
// the file, a file system that cannot carry the mark) is judged by its age. Releasing
// deletes the file before letting go of the flock, so a file that still exists is never
// seen unkept while its holder lives; releasing and renewing need no guard.
#include "nucleo/operacao/trava.hpp"

#include <chrono>
#include <optional>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/bloqueio.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::operacao {

namespace pf = plataforma;

namespace {

enum class Tentativa { Tomada, Ocupada };

// The rule for a file whose holder cannot be told: abandoned once old enough.
bool abandonada_pela_idade(const std::filesystem::path& caminho) {
  auto escrita = pf::ultima_escrita_ns(caminho);
  if (!escrita.ok()) return false;  // vanished meanwhile: try again later
  const std::int64_t agora = pf::agora_ns();
  // A time in the future counts as held: the clock may have been set back.
  return *escrita <= agora && agora - *escrita >= kIdadeAbandonadaNs;
}

// Creates "trava" already locked and marked (see above). Fails with code 80 when it exists.
pf::ResultadoSo<void> criar_marcada(const std::filesystem::path& caminho,
                                    std::optional<pf::BloqueioDeArquivo>& posse) {
  const std::filesystem::path temporario =
      pf::nome_temporario(caminho, pf::contador_de_nomes.fetch_add(1));
  auto novo = pf::criar_novo(temporario);
  if (!novo.ok()) return novo.erro();
  (void)novo->fechar();
  // Without the flock the lock still holds; others then judge it by its age alone.
  auto p = pf::assumir_arquivo(temporario);
  auto vinculo = pf::vincular(temporario, caminho);
  (void)pf::remover_arquivo(temporario);
  if (!vinculo.ok()) return vinculo.erro();
  if (p.ok()) posse = std::move(*p);
  return {};
}

// One attempt under the guard: create, or break an abandoned file and create at once.
// On success `posse` receives the flock kept on the new file when it could be taken.
Resultado<Tentativa> tentar(const std::filesystem::path& caminho,
                            const std::filesystem::path& guarda,
                            std::optional<pf::BloqueioDeArquivo>& posse) {
  auto bloqueio = pf::tentar_bloquear_arquivo(guarda);
  if (!bloqueio.ok()) {
    if (bloqueio.erro().codigo_windows == pf::codigo::kTrechoBloqueado) return Tentativa::Ocupada;
    return erro_de_io(bloqueio.erro());
  }
  for (;;) {
    auto novo = criar_marcada(caminho, posse);
    if (novo.ok()) return Tentativa::Tomada;
    if (novo.erro().codigo_windows != pf::codigo::kArquivoExiste) return erro_de_io(novo.erro());
    switch (pf::dono_do_arquivo(caminho)) {
      case pf::DonoDoArquivo::Vivo: return Tentativa::Ocupada;
      case pf::DonoDoArquivo::Encerrado: break;
      case pf::DonoDoArquivo::Desconhecido:
        if (!abandonada_pela_idade(caminho)) return Tentativa::Ocupada;
        break;
    }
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
  // The pauses are counted, and the clock bounds them too: a loaded machine oversleeps
  // every pause, and the wait must still end when its time is up.
  const auto prazo = pf::agora_monotonico() + std::chrono::milliseconds(espera_ms);
  std::uint64_t esperado = 0;
  for (;;) {
    std::optional<pf::BloqueioDeArquivo> posse;
    auto r = tentar(caminho, guarda, posse);
    if (!r.ok()) return std::move(r).erro();
    if (*r == Tentativa::Tomada) return Trava(caminho, std::move(posse));
    if (esperado >= espera_ms || pf::agora_monotonico() >= prazo)
      return Erro(TipoErro::Sistema, std::string(kTextoTravaOcupada));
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
    posse_ = std::move(o.posse_);
    o.caminho_.clear();
    o.posse_.reset();
  }
  return *this;
}

void Trava::soltar() noexcept {
  if (caminho_.empty()) return;
  // The file goes first: dropping the flock before would let another process judge the
  // still existing file as left by an ended holder and break it under this one.
  (void)pf::remover_arquivo(caminho_);
  posse_.reset();
  caminho_.clear();
}

void renovar_trava(const std::filesystem::path& pasta_estado) noexcept {
  try {
    (void)pf::escrever_arquivo(pasta_estado / kArquivoTrava, "");
  } catch (...) {
  }
}

}  // namespace lirno::operacao
