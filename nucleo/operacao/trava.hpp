// The operation lock between launcher processes: the empty file "trava" in the Estado
// folder. Whoever created it holds the lock; deleting it releases the lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "nucleo/base/erro.hpp"
#include "nucleo/operacao/estado.hpp"
#include "plataforma/bloqueio.hpp"

namespace lirno::operacao {

inline constexpr std::string_view kArquivoTrava = "trava";
// Serialises the creation and the breaking of "trava" between processes (see trava.cpp).
inline constexpr std::string_view kArquivoGuardaTrava = "trava.guarda";
inline constexpr std::string_view kTextoTravaOcupada = "outra instalação em andamento";
// A lock file this old (3601 s or more) was abandoned, unless its holder is known to
// live (see trava.cpp).
inline constexpr std::int64_t kIdadeAbandonadaNs = 3601LL * 1000000000LL;
inline constexpr std::uint64_t kPassoEsperaMs = 50;

// The held lock; dropping it releases the lock.
class Trava {
 public:
  // Takes the lock, waiting up to `espera_ms` in 50 ms pauses, then loads the state
  // again into `estado` (another process may have saved while this one waited); the
  // load may set `recuperado`. A failed load releases the lock and is returned.
  static Resultado<Trava> tomar(const std::filesystem::path& pasta_estado, std::uint64_t espera_ms,
                                Estado& estado, bool& recuperado);
  // Takes the lock file only.
  static Resultado<Trava> adquirir(const std::filesystem::path& pasta_estado,
                                   std::uint64_t espera_ms);

  Trava(Trava&& o) noexcept : caminho_(std::move(o.caminho_)), posse_(std::move(o.posse_)) {
    o.caminho_.clear();
    o.posse_.reset();
  }
  Trava& operator=(Trava&& o) noexcept;
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;
  ~Trava() { soltar(); }

  // Deletes the lock file, then lets go of its flock; never fails (a file already gone
  // is fine). Idempotent.
  void soltar() noexcept;
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  Trava(std::filesystem::path caminho, std::optional<plataforma::BloqueioDeArquivo> posse)
      : caminho_(std::move(caminho)), posse_(std::move(posse)) {}
  std::filesystem::path caminho_;
  // The flock kept on the lock file while it is held; empty when it could not be taken,
  // and then only the file's age tells others when the lock was abandoned.
  std::optional<plataforma::BloqueioDeArquivo> posse_;
};

// Rewrites "trava" empty in place (creating it when missing) so that a long operation
// does not count as abandoned; the holder's flock and mark stay on the file. Never fails.
void renovar_trava(const std::filesystem::path& pasta_estado) noexcept;

}  // namespace lirno::operacao
