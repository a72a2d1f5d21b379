// The one entry to the launcher service: 23 operations in a fixed slot order, with
// two implementations behind it (the real service and the unconfigured stub).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/base/erro.hpp"
#include "nucleo/launcher/preparado.hpp"
#include "nucleo/servico/visao.hpp"

namespace lirno::servico {

// Every fallible operation answers with this: a value of T, or an ErroComando in place of the
// internal Erro. In the operation frame, each failure passes through expor_erro before it reaches
// the caller.
template <class T>
using ResultadoComando = ResultadoDe<T, ErroComando>;

using launcher::LauncherPreparado;

// The tray check's answer. launcher_novo and launcher_necessario are copied straight from the
// refreshed view. avisar is true only when the stored announced version had to change, so each new
// launcher version is announced once.
struct VerificacaoBandeja {
  std::optional<std::string> launcher_novo;
  bool launcher_necessario = false;
  bool avisar = false;
  // True only when automatic app updates are on, the launcher is not below its minimum, and the
  // update of all apps succeeded. A failed update leaves it false but still returns the check.
  bool apps_atualizados = false;
  bool operator==(const VerificacaoBandeja&) const = default;
};

// With an update due, stages come in the order Esperando, Atualizando, Abrindo. With none due, or
// a failed check, only Abrindo comes. A folder that stays in use stops the flow after Esperando.
enum class EstagioMini : std::uint8_t { Esperando = 0, Atualizando = 1, Abrindo = 2 };

// The end of the mini flow: exactly one of four outcomes.
struct FimMini {
  struct Atualizado {
    bool operator==(const Atualizado&) const = default;
  };
  // The app folder was still in use at the deadline. Nothing was updated or opened.
  struct NaoFechou {
    bool operator==(const NaoFechou&) const = default;
  };
  // No update was due. reaberto tells whether starting the app succeeded.
  struct SemVersaoNova {
    bool reaberto = false;
    bool operator==(const SemVersaoNova&) const = default;
  };
  // codigo is the error code of the failing step. motivo is the last recorded failure reason, or
  // empty. reaberto is true when the app was still started, for example after a failed update or a
  // failed check. An id that breaks the id rule gives an empty motivo and false.
  struct Falhou {
    std::string codigo;
    std::string motivo;
    bool reaberto = false;
    bool operator==(const Falhou&) const = default;
  };
  std::variant<Atualizado, NaoFechou, SemVersaoNova, Falhou> resultado;
  bool operator==(const FimMini&) const = default;
};

// Callers hold the service through this interface, so the real service and NaoConfigurado can be
// swapped. The trailing numbers mark each operation's slot in the fixed order.
class Fachada {
 public:
  virtual ~Fachada() = default;

  virtual ResultadoComando<Visao> visao(bool atualizar) = 0;  // 0
  virtual ResultadoComando<Visao> instalar(const std::string& id,
                                           const std::vector<std::string>& confirmou) = 0;  // 1
  virtual ResultadoComando<Visao> atualizar(const std::string& id) = 0;                     // 2
  virtual ResultadoComando<Visao> abrir(const std::string& id) = 0;                         // 3
  virtual ResultadoComando<Visao> reparar(const std::string& id) = 0;                       // 4
  virtual ResultadoComando<Visao> desinstalar(const std::string& id) = 0;                   // 5
  virtual ResultadoComando<Visao> remover_todos() = 0;                                      // 6
  virtual ResultadoComando<Visao> abrir_instalador(const std::string& id) = 0;              // 7
  virtual ResultadoComando<Visao> atualizar_todos() = 0;                                    // 8
  // The link's host, then the checked link.
  virtual ResultadoComando<std::pair<std::string, std::string>> ver_link(
      const std::string& id,
      const std::string& qual) = 0;  // 9
  virtual ResultadoComando<void> abrir_link(const std::string& id,
                                            const std::string& qual) = 0;           // 10
  virtual ResultadoComando<void> mostrar_pasta(const std::string& id) = 0;          // 11
  virtual ResultadoComando<std::optional<LauncherPreparado>> preparar_troca() = 0;  // 12
  virtual ResultadoComando<bool> confirmar_troca(const std::string& versao,
                                                 const std::string& token,
                                                 const std::string& versao_atual) = 0;  // 13
  virtual ResultadoComando<bool> verificar_troca_na_partida(
      const std::filesystem::path& exe,
      const std::string& versao_atual) = 0;                                   // 14
  virtual ResultadoComando<std::string> preparar_launcher() = 0;              // 15
  virtual ResultadoComando<VerificacaoBandeja> verificar_para_bandeja() = 0;  // 16
  virtual ResultadoComando<void> apps_automaticos_definir(bool ligado) = 0;   // 17
  // Returns nothing, so recording a launcher failure cannot itself report an error to the caller.
  virtual void registrar_falha_do_launcher(const Erro& erro) = 0;             // 18
  virtual std::optional<std::string> motivo_da_ultima_falha() = 0;            // 19
  virtual ResultadoComando<void> abrir_pasta_do_registro() = 0;               // 20
  virtual std::string texto_do_registro() = 0;                                // 21
  // espera is held within zero and kEsperaMaximaMini. ao_estagio may be empty, in which case
  // stages are simply not reported.
  virtual FimMini atualizar_e_abrir(const std::string& id, std::chrono::milliseconds espera,
                                    const std::function<void(EstagioMini)>& ao_estagio) = 0;  // 22
};

// Stands in for the service when the built-in configuration cannot be used: answers
// at once, touching no file, registry or network.
class NaoConfigurado final : public Fachada {
 public:
  ResultadoComando<Visao> visao(bool atualizar) override;
  ResultadoComando<Visao> instalar(const std::string& id,
                                   const std::vector<std::string>& confirmou) override;
  ResultadoComando<Visao> atualizar(const std::string& id) override;
  ResultadoComando<Visao> abrir(const std::string& id) override;
  ResultadoComando<Visao> reparar(const std::string& id) override;
  ResultadoComando<Visao> desinstalar(const std::string& id) override;
  ResultadoComando<Visao> remover_todos() override;
  ResultadoComando<Visao> abrir_instalador(const std::string& id) override;
  ResultadoComando<Visao> atualizar_todos() override;
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string& id,
                                                                 const std::string& qual) override;
  ResultadoComando<void> abrir_link(const std::string& id, const std::string& qual) override;
  ResultadoComando<void> mostrar_pasta(const std::string& id) override;
  ResultadoComando<std::optional<LauncherPreparado>> preparar_troca() override;
  ResultadoComando<bool> confirmar_troca(const std::string& versao, const std::string& token,
                                         const std::string& versao_atual) override;
  ResultadoComando<bool> verificar_troca_na_partida(const std::filesystem::path& exe,
                                                    const std::string& versao_atual) override;
  ResultadoComando<std::string> preparar_launcher() override;
  ResultadoComando<VerificacaoBandeja> verificar_para_bandeja() override;
  ResultadoComando<void> apps_automaticos_definir(bool ligado) override;
  void registrar_falha_do_launcher(const Erro& erro) override;
  std::optional<std::string> motivo_da_ultima_falha() override;
  ResultadoComando<void> abrir_pasta_do_registro() override;
  std::string texto_do_registro() override;
  FimMini atualizar_e_abrir(const std::string& id, std::chrono::milliseconds espera,
                            const std::function<void(EstagioMini)>& ao_estagio) override;
};

inline constexpr std::string_view kNaoConfigurado = "nao-configurado";

}  // namespace lirno::servico
