// Large buffers on Linux: anonymous mappings, grown by mremap, with transparent huge pages
// asked for (a hint: without them the mapping works the same, page by page).
//
// Where the time goes. The first write to each fresh page faults, and the kernel clears the
// page before handing it over: for a package of hundreds of megabytes that clearing cost
// more than the copying itself, on the thread that should only be receiving. It cannot be
// skipped for anonymous memory. A memory file filled by writes of whole pages skips it, but
// reading that file back through a mapping of small pages (the extraction and the digests
// must read it) costs more than the clearing saved. So the clearing stays, and moves: a
// helper thread faults the reserved pages in (MADV_POPULATE_WRITE) ahead of the writer,
// which then copies into pages that are ready. Where the kernel lacks that call the helper
// stops and the writer faults its pages itself, as before.
//
// Followers read the bytes while they arrive. The writer publishes how far the bytes go
// under a mutex (every kAviso bytes, so that waking the followers stays rare) and the
// followers read up to there outside it. Growing the mapping may move it: the writer waits
// until no helper is touching the memory and holds the mutex while it remaps.
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "plataforma/memoria_grande.hpp"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace lirno::plataforma {

namespace {

constexpr std::size_t kPaginaGrande = std::size_t{2} << 20;
// New bytes that wake the followers.
constexpr std::size_t kAviso = std::size_t{256} << 10;
// The most one call of a follower reads, so that stopping never waits long.
constexpr std::size_t kTrechoMaximo = std::size_t{4} << 20;

}  // namespace

struct MemoriaGrande::Estado {
  // The writer's own view (only the appending thread changes these).
  char* base = nullptr;
  std::size_t capacidade = 0;
  std::size_t tamanho = 0;
  std::size_t avisado = 0;  // bytes published to the followers so far
  bool concluida = false;
  bool preparando = false;  // whether the helper thread was started
  struct EmLinha {
    std::function<void(std::string_view)> ler;
    std::size_t lido = 0;
  };
  std::vector<EmLinha> em_linha;  // followers that got no thread of their own
  std::vector<std::thread> threads;

  // Shared with the helper threads, under `mutex`.
  std::mutex mutex;
  std::condition_variable mudou;  // bytes published, more room, the end or a stop
  std::condition_variable livre;  // a helper stopped touching the memory
  char* base_publicada = nullptr;
  std::size_t capacidade_publicada = 0;
  std::size_t publicado = 0;
  std::size_t ocupados = 0;  // helpers reading or faulting the memory outside the lock
  bool fim = false;
  bool parar = false;

  void seguir(const std::function<void(std::string_view)>& ler) {
    std::size_t lido = 0;
    std::unique_lock l(mutex);
    for (;;) {
      mudou.wait(l, [&] { return parar || fim || publicado > lido; });
      if (parar || (fim && publicado == lido)) return;
      const char* b = base_publicada;
      const std::size_t ate = std::min(publicado, lido + kTrechoMaximo);
      ++ocupados;
      l.unlock();
      ler({b + lido, ate - lido});
      l.lock();
      if (--ocupados == 0) livre.notify_all();
      lido = ate;
    }
  }

  // Faults the reserved pages in, from where the writer is, until the room is all ready.
  void preparar() {
    std::size_t feito = 0;
    std::unique_lock l(mutex);
    for (;;) {
      mudou.wait(l, [&] { return parar || fim || feito < capacidade_publicada; });
      if (parar || fim) return;
      // Pages the writer already passed it faulted in itself.
      feito = std::max(feito, publicado & ~(kPaginaGrande - 1));
      if (feito >= capacidade_publicada) continue;
      char* b = base_publicada;
      const std::size_t n = std::min(kPaginaGrande, capacidade_publicada - feito);
      ++ocupados;
      l.unlock();
      const bool ok = ::madvise(b + feito, n, MADV_POPULATE_WRITE) == 0;
      l.lock();
      if (--ocupados == 0) livre.notify_all();
      if (!ok) return;  // an older kernel: the writer faults its own pages
      feito += n;
    }
  }

  // Makes the bytes appended so far visible to the followers: at once to those without a
  // thread, every kAviso bytes (or when `tudo`) to the others.
  void publicar(bool tudo) {
    for (EmLinha& s : em_linha) {
      if (tamanho > s.lido) s.ler({base + s.lido, tamanho - s.lido});
      s.lido = tamanho;
    }
    if (threads.empty() || (!tudo && tamanho - avisado < kAviso)) return;
    {
      std::lock_guard g(mutex);
      publicado = tamanho;
    }
    avisado = tamanho;
    mudou.notify_all();
  }

  void terminar_threads() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  ~Estado() {
    {
      std::lock_guard g(mutex);
      parar = true;
    }
    mudou.notify_all();
    terminar_threads();
    if (base) ::munmap(base, capacidade);
  }
};

MemoriaGrande::MemoriaGrande() : estado_(std::make_unique<Estado>()) {}
MemoriaGrande::~MemoriaGrande() = default;
MemoriaGrande::MemoriaGrande(MemoriaGrande&& o) noexcept = default;
MemoriaGrande& MemoriaGrande::operator=(MemoriaGrande&& o) noexcept = default;

std::string_view MemoriaGrande::bytes() const {
  return estado_ ? std::string_view(estado_->base, estado_->tamanho) : std::string_view();
}

std::size_t MemoriaGrande::capacidade() const { return estado_ ? estado_->capacidade : 0; }

bool MemoriaGrande::reservar(std::uint64_t n) {
  if (!estado_) estado_ = std::make_unique<Estado>();
  Estado& e = *estado_;
  if (n <= e.capacidade) return true;
  if (n > std::numeric_limits<std::size_t>::max() - kPaginaGrande) return false;
  // Whole huge pages, so that the last one is not left to small pages.
  const std::size_t nova = (static_cast<std::size_t>(n) + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
  {
    std::unique_lock l(e.mutex);
    // A move of the mapping must not pull it from under a helper.
    e.livre.wait(l, [&] { return e.ocupados == 0; });
    void* p = e.base ? ::mremap(e.base, e.capacidade, nova, MREMAP_MAYMOVE)
                     : ::mmap(nullptr, nova, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                              -1, 0);
    if (p == MAP_FAILED) return false;
    (void)::madvise(p, nova, MADV_HUGEPAGE);
    e.base = e.base_publicada = static_cast<char*>(p);
    e.capacidade = e.capacidade_publicada = nova;
  }
  e.mudou.notify_all();
  if (!e.preparando && !e.concluida) {
    try {
      e.threads.emplace_back([&e] { e.preparar(); });
      e.preparando = true;
    } catch (const std::exception&) {
      // No thread: the writer faults its own pages.
    }
  }
  return true;
}

bool MemoriaGrande::anexar(std::string_view bytes) {
  if (!estado_) estado_ = std::make_unique<Estado>();
  Estado& e = *estado_;
  if (e.concluida) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > e.capacidade - e.tamanho) {
    const std::size_t falta = e.tamanho + bytes.size();
    if (falta < e.tamanho) return false;
    const std::size_t dobro =
        e.capacidade > std::numeric_limits<std::size_t>::max() / 2 ? falta : e.capacidade * 2;
    if (!reservar(std::max(falta, dobro))) return false;
  }
  std::memcpy(e.base + e.tamanho, bytes.data(), bytes.size());
  e.tamanho += bytes.size();
  e.publicar(false);
  return true;
}

void MemoriaGrande::acompanhar(std::function<void(std::string_view)> ler) {
  if (!estado_) estado_ = std::make_unique<Estado>();
  Estado& e = *estado_;
  try {
    e.threads.emplace_back([&e, ler] { e.seguir(ler); });
  } catch (const std::exception&) {
    e.em_linha.push_back({std::move(ler), 0});
    e.publicar(false);
  }
}

void MemoriaGrande::concluir() {
  if (!estado_) return;
  Estado& e = *estado_;
  e.publicar(true);
  {
    std::lock_guard g(e.mutex);
    e.fim = true;
  }
  e.concluida = true;
  e.mudou.notify_all();
  e.terminar_threads();
}

}  // namespace lirno::plataforma
