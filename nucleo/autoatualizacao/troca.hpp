// The swap proper: replaces the running launcher's executable by a staged, verified new
// one, starts it, waits for its confirmation, and puts the old one back when anything
// fails before that confirmation.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/autoatualizacao/barreira.hpp"
#include "nucleo/base/erro.hpp"
#include "plataforma/filho.hpp"

namespace lirno::autoatualizacao {

// How long the new process has to confirm.
inline constexpr std::chrono::milliseconds kEsperaConfirmacao{45000};

struct TrocaLauncher {
  // Run on the ".new" copy after its digest matched; an empty check accepts every copy.
  std::function<Resultado<void>(const std::filesystem::path&)> conferir_assinatura;
  std::filesystem::path instalado;  // the running executable
  std::filesystem::path novo;       // the staged new executable
  std::string versao;
  std::string sha256;
  std::filesystem::path pasta_estado;
  std::vector<std::string> argumentos_extras;  // after the hand-over arguments
  std::chrono::milliseconds espera = kEsperaConfirmacao;
  // Held around the renames, so that the process's exit waits for them; never null.
  BarreiraDeSaida* barreira = &barreira_de_saida();
};

struct ResultadoTroca {
  enum class Tipo : std::uint8_t { Trocado, Desfeito };
  Tipo tipo = Tipo::Trocado;
  std::string motivo;  // why it was undone (Desfeito only)

  static ResultadoTroca trocado() { return {}; }
  static ResultadoTroca desfeito(std::string motivo) { return {Tipo::Desfeito, std::move(motivo)}; }
  bool operator==(const ResultadoTroca&) const = default;
};

// Texts of the swap's refusals that the failure records and tests compare.
inline constexpr std::string_view kTextoJaTentada = "esta versão do launcher já foi tentada aqui";
inline constexpr std::string_view kTextoForaDoPreparo = "o launcher novo não está no Preparo";
inline constexpr std::string_view kTextoMudou =
    "o launcher novo mudou no disco depois de conferido";
inline constexpr std::string_view kTextoOutraTroca = "outra troca do launcher em andamento";
inline constexpr std::string_view kTextoNaoConfere = "não confere";
inline constexpr std::string_view kTextoEncerrando = "o launcher está encerrando";

// The whole swap, with its log in the state folder. Every way out leaves an executable at
// `instalado`: the new one confirmed (Trocado), or the old one back (Desfeito, or an Erro
// before the renames); only when putting the old one back failed may the old one wait at
// ".old" for the next start-up's check, with the verified new one at `instalado`.
Resultado<ResultadoTroca> trocar_launcher(const TrocaLauncher& troca);

// How a process ended, as the swap log writes it: "exit code: N" (hexadecimal with "0x"
// when the high bit is set), or "signal: N" for a process a signal ended.
std::string texto_do_fim(const plataforma::FimDoProcesso& fim);

}  // namespace lirno::autoatualizacao
