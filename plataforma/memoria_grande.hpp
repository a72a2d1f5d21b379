// A large buffer that only grows at its end, such as a package held in memory while it
// downloads, and that other threads may read while it fills. Its memory is asked of the
// system directly, in huge pages where the system offers them, and made ready (the kernel
// clears every fresh page) by a helper thread ahead of the writer, so that the thread that
// appends only copies. Readers that follow the bytes as they arrive ("followers") run on
// threads of their own, so a digest of the bytes costs the writer nothing either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace lirno::plataforma {

class MemoriaGrande {
 public:
  MemoriaGrande();
  // Stops the helper and the followers (what they have not read yet they never see).
  ~MemoriaGrande();
  MemoriaGrande(MemoriaGrande&& o) noexcept;
  MemoriaGrande& operator=(MemoriaGrande&& o) noexcept;
  MemoriaGrande(const MemoriaGrande&) = delete;
  MemoriaGrande& operator=(const MemoriaGrande&) = delete;

  // Room for at least `n` bytes in all, the bytes held kept. False when the system has no
  // memory for it.
  bool reservar(std::uint64_t n);
  // Appends, growing the room when it runs out. False when the system has no memory for it,
  // or once `concluir` was called.
  bool anexar(std::string_view bytes);
  // From now on `ler` is handed every byte appended, in order, in stretches, on a thread of
  // its own (or, when no thread can be started, on the appending thread). Call before the
  // first `anexar`. `ler` must not throw; followers run at the same time as each other.
  void acompanhar(std::function<void(std::string_view)> ler);
  // The last byte was appended: returns once every follower has been handed every byte.
  void concluir();
  // The bytes held; valid until the next change.
  std::string_view bytes() const;
  std::size_t capacidade() const;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace lirno::plataforma
