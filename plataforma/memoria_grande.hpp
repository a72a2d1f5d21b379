// A large buffer that only grows at its end, such as a package held in memory while it
// downloads. Its memory is asked of the system directly, in huge pages where the system
// offers them: filling hundreds of megabytes 4 KiB at a time costs one page fault per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lirno::plataforma {

class MemoriaGrande {
 public:
  MemoriaGrande() = default;
  ~MemoriaGrande();
  MemoriaGrande(MemoriaGrande&& o) noexcept;
  MemoriaGrande& operator=(MemoriaGrande&& o) noexcept;
  MemoriaGrande(const MemoriaGrande&) = delete;
  MemoriaGrande& operator=(const MemoriaGrande&) = delete;

  // Room for at least `n` bytes in all, the bytes held kept. False when the system has no
  // memory for it.
  bool reservar(std::uint64_t n);
  // Appends, growing the room when it runs out. False when the system has no memory for it.
  bool anexar(std::string_view bytes);
  // The bytes held; valid until the next change.
  std::string_view bytes() const { return {base_, tamanho_}; }
  std::size_t capacidade() const { return capacidade_; }

 private:
  char* base_ = nullptr;
  std::size_t capacidade_ = 0;
  std::size_t tamanho_ = 0;
};

}  // namespace lirno::plataforma
