// Large buffers on Linux: anonymous mappings, grown by mremap, with transparent huge pages
// asked for (a hint: without them the mapping works the same, page by page).
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "plataforma/memoria_grande.hpp"

namespace lirno::plataforma {

namespace {

constexpr std::size_t kPaginaGrande = std::size_t{2} << 20;

}  // namespace

MemoriaGrande::~MemoriaGrande() {
  if (base_) ::munmap(base_, capacidade_);
}

MemoriaGrande::MemoriaGrande(MemoriaGrande&& o) noexcept
    : base_(std::exchange(o.base_, nullptr)),
      capacidade_(std::exchange(o.capacidade_, 0)),
      tamanho_(std::exchange(o.tamanho_, 0)) {}

MemoriaGrande& MemoriaGrande::operator=(MemoriaGrande&& o) noexcept {
  if (this != &o) {
    if (base_) ::munmap(base_, capacidade_);
    base_ = std::exchange(o.base_, nullptr);
    capacidade_ = std::exchange(o.capacidade_, 0);
    tamanho_ = std::exchange(o.tamanho_, 0);
  }
  return *this;
}

bool MemoriaGrande::reservar(std::uint64_t n) {
  if (n <= capacidade_) return true;
  if (n > std::numeric_limits<std::size_t>::max() - kPaginaGrande) return false;
  // Whole huge pages, so that the last one is not left to small pages.
  const std::size_t nova = (static_cast<std::size_t>(n) + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
  void* p = base_
                ? ::mremap(base_, capacidade_, nova, MREMAP_MAYMOVE)
                : ::mmap(nullptr, nova, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  (void)::madvise(p, nova, MADV_HUGEPAGE);
  base_ = static_cast<char*>(p);
  capacidade_ = nova;
  return true;
}

bool MemoriaGrande::anexar(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > capacidade_ - tamanho_) {
    const std::size_t falta = tamanho_ + bytes.size();
    if (falta < tamanho_) return false;
    const std::size_t dobro =
        capacidade_ > std::numeric_limits<std::size_t>::max() / 2 ? falta : capacidade_ * 2;
    if (!reservar(std::max(falta, dobro))) return false;
  }
  std::memcpy(base_ + tamanho_, bytes.data(), bytes.size());
  tamanho_ += bytes.size();
  return true;
}

}  // namespace lirno::plataforma
