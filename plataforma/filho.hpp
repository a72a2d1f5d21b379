// Child processes that the caller keeps a handle on: started detached from the terminal
// and from the caller's descriptors, they can be asked without waiting whether they have
// ended, ended at once, and waited for. The launcher's swap starts the new launcher this
// way, and the script runner its scripts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class OpFilho : std::uint8_t {
  Iniciar,   // matched against the program's path
  Terminar,  // matched against the program's path
};

// The next `vezes` calls of `op` on a program whose path contains `trecho` fail with the
// Windows code `codigo`. Process-wide; tests clear them when they end.
void injetar_falha_filho(OpFilho op, std::uint32_t codigo, unsigned vezes = 1,
                         std::string trecho = {});
void limpar_falhas_filho();

struct OpcoesFilho {
  // Variables removed from the inherited environment.
  std::vector<std::string> sem_variaveis;
  // Set in this order after the removals: a pair overrides an inherited variable and an
  // earlier pair of the same name.
  std::vector<std::pair<std::string, std::string>> variaveis;
  // A descriptor the program gets as its standard output (the write end of a pipe whose
  // other end the caller reads); -1 leaves it on /dev/null like the other streams.
  int saida = -1;
};

// How a process ended: its exit code, or the signal that ended it.
struct FimDoProcesso {
  bool por_sinal = false;
  std::uint32_t codigo = 0;
  bool operator==(const FimDoProcesso&) const = default;
};

class ProcessoFilho {
 public:
  ProcessoFilho(ProcessoFilho&& o) noexcept
      : pid_(std::exchange(o.pid_, -1)), programa_(std::move(o.programa_)), fim_(o.fim_) {}
  ProcessoFilho& operator=(ProcessoFilho&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(programa_, o.programa_);
    std::swap(fim_, o.fim_);
    return *this;
  }
  ProcessoFilho(const ProcessoFilho&) = delete;
  ProcessoFilho& operator=(const ProcessoFilho&) = delete;
  // Dropping the handle leaves the program running. A program that has ended already is
  // reaped here; one that ends later stays a zombie until this process ends, which the
  // callers (a swap that hands over, a relaunch) do soon after.
  ~ProcessoFilho();

  pid_t pid() const { return pid_; }
  // How it ended, or nothing while it runs. Never waits.
  ResultadoSo<std::optional<FimDoProcesso>> consultar();
  // Ends it at once (SIGKILL); a process that has ended already is no failure.
  ResultadoSo<void> terminar();
  // Waits until it has ended.
  ResultadoSo<FimDoProcesso> aguardar();

 private:
  friend ResultadoSo<ProcessoFilho> iniciar_filho(const std::filesystem::path&,
                                                  const std::vector<std::string>&,
                                                  const OpcoesFilho&);
  ProcessoFilho(pid_t pid, std::filesystem::path programa)
      : pid_(pid), programa_(std::move(programa)) {}
  pid_t pid_;
  std::filesystem::path programa_;
  std::optional<FimDoProcesso> fim_;
};

// Starts `programa` (run as given, never searched, never through a shell) with
// argv[0] = `programa` and then `argumentos`, in a new session, standard streams on
// /dev/null, no inherited descriptor, signal dispositions and mask reset, the caller's
// working folder, and the caller's environment edited by `opcoes`. A program that cannot
// be run (missing, not executable) is the start's failure.
ResultadoSo<ProcessoFilho> iniciar_filho(const std::filesystem::path& programa,
                                         const std::vector<std::string>& argumentos,
                                         const OpcoesFilho& opcoes = {});

}  // namespace lirno::plataforma
