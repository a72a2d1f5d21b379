// One launcher per user: the first process holds a lock file for its whole life and
// listens on a socket beside it, in the user's private folder; a later one hands it its
// working folder and arguments and gives way once they were acknowledged.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/bloqueio.hpp"
#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

inline constexpr std::string_view kArquivoTravaInstancia = "lirno-launcher.trava";
inline constexpr std::string_view kArquivoSocketInstancia = "lirno-launcher.sock";

// A message's body is at most this long, with at most this many texts; the primary drops
// anything larger unread.
inline constexpr std::size_t kTetoMensagemDeInstancia = 64 * 1024;
inline constexpr std::size_t kTetoTextosDeInstancia = 512;

struct MensagemDeInstancia {
  std::string pasta;                    // the second process's working folder
  std::vector<std::string> argumentos;  // its full argument list, program path first
  bool operator==(const MensagemDeInstancia&) const = default;
};

// Framing: a 32-bit little-endian body length, then the body: the number of texts, then
// each text (the folder first) as a 32-bit little-endian length and its bytes. Nothing
// when the message is over the caps.
std::optional<std::string> codificar_mensagem(const MensagemDeInstancia& mensagem);
// The body (without its length) back into a message; nothing when it is malformed.
std::optional<MensagemDeInstancia> decodificar_corpo(std::string_view corpo);

// The user id of the process at the other end of a connected Unix socket (SO_PEERCRED).
std::optional<uid_t> credencial_do_par(int socket);
using LerCredencial = std::function<std::optional<uid_t>(int socket)>;

class InstanciaPrimaria {
 public:
  // Takes the lock file without waiting and listens on the socket. Nothing (a null
  // pointer) when another process holds the lock; an error when the folder cannot serve.
  static ResultadoSo<std::unique_ptr<InstanciaPrimaria>> tentar(
      const std::filesystem::path& pasta, LerCredencial ler_credencial = credencial_do_par);
  ~InstanciaPrimaria();
  InstanciaPrimaria(const InstanciaPrimaria&) = delete;
  InstanciaPrimaria& operator=(const InstanciaPrimaria&) = delete;

  // Blocks until one well-formed message from a process of this user arrives, answers it
  // with the acknowledgement and returns it. A connection of another user, one that sends
  // nothing well-formed within a second or more than the cap, is dropped unanswered.
  // Nothing once the socket has failed for good.
  std::optional<MensagemDeInstancia> aguardar();

 private:
  InstanciaPrimaria(BloqueioDeArquivo trava, int socket, LerCredencial ler_credencial);
  std::optional<MensagemDeInstancia> atender(int conexao);
  BloqueioDeArquivo trava_;
  int socket_;
  LerCredencial ler_credencial_;
};

enum class Entrega : std::uint8_t {
  Entregue,    // the primary acknowledged: this process may end
  SemPrimaria  // no primary answered in time: run as an instance of its own
};

// Hands the message to the primary of the folder: a few attempts while the primary may
// still be starting (pauses through the waiting seam), then the acknowledgement awaited
// for a few seconds.
Entrega entregar_a_primaria(const std::filesystem::path& pasta,
                            const MensagemDeInstancia& mensagem);

}  // namespace lirno::plataforma
