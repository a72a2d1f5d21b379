// The exit barrier: the swap holds it while it moves the installed executable about, and
// the process's one exit waits for it, so that no exit lands between the two renames.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace lirno::autoatualizacao {

// Longer than the renames ever take with all their retries (a link and a rename of 8
// attempts 400 ms apart, then putting the old one back in 25 attempts 200 ms apart).
inline constexpr std::chrono::milliseconds kEsperaDaBarreira{15000};
inline constexpr std::chrono::milliseconds kPassoDaBarreira{50};

class BarreiraDeSaida {
 public:
  // Released when it goes out of scope.
  class Guarda {
   public:
    Guarda(Guarda&& o) noexcept : barreira_(o.barreira_) { o.barreira_ = nullptr; }
    Guarda& operator=(Guarda&&) = delete;
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;
    ~Guarda();

   private:
    friend class BarreiraDeSaida;
    explicit Guarda(BarreiraDeSaida* b) : barreira_(b) {}
    BarreiraDeSaida* barreira_;
  };

  // Nothing once the exit has closed it: the process is ending and no rename may begin.
  std::optional<Guarda> segurar();
  // The exit's side: waits while someone holds the barrier, up to `limite`, pausing
  // through the waiting seam, then closes it for good. True when it was free in time; on
  // false the exit goes ahead all the same, since an exit is never refused.
  bool fechar(std::chrono::milliseconds limite = kEsperaDaBarreira);
  bool segura() const;
  bool fechada() const;

 private:
  mutable std::mutex mutex_;
  int detentores_ = 0;
  bool fechada_ = false;
};

// The process's barrier, shared by the swap and the exit.
BarreiraDeSaida& barreira_de_saida();

}  // namespace lirno::autoatualizacao
