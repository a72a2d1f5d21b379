// The persisted state ("estado.json") and the user's preferences ("preferencias.json"),
// both in the Estado folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"

namespace lirno::operacao {

inline constexpr std::string_view kArquivoEstado = "estado.json";
inline constexpr std::string_view kArquivoEstadoCorrompido = "estado.json.corrompido";
inline constexpr std::string_view kArquivoPreferencias = "preferencias.json";
// The largest files read: far beyond any real state or choice, small enough to hold.
inline constexpr std::uint64_t kTetoEstado = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kTetoPreferencias = std::uint64_t{64} << 10;
// Its lock: held while the preferences are read, changed and written, so that changes
// made by several processes at once are never lost.
inline constexpr std::string_view kArquivoPreferenciasGuarda = "preferencias.json.guarda";
// How long a preference change waits for another process's change to end.
inline constexpr std::chrono::milliseconds kEsperaPreferencias{10000};
inline constexpr std::chrono::milliseconds kPassoEsperaPreferencias{5};

struct AnteriorInstalada {
  std::string versao;
  std::string sha256_executavel;
  bool operator==(const AnteriorInstalada&) const = default;
};

struct Instalado {
  std::string versao;
  std::string sha256_executavel;
  std::string executavel;
  bool abre = true;
  bool registro_nm = false;
  std::string nome;
  std::set<std::string> motivos;
  std::optional<AnteriorInstalada> anterior;
  bool saudavel = false;
  bool desabilitado = false;
  bool operator==(const Instalado&) const = default;
};

struct Estado {
  std::uint64_t ultimo_numero = 0;
  std::string catalogo_sha256;
  std::uint64_t relogio_ancora = 0;
  std::uint64_t ultima_serie_cert = 0;
  std::map<std::string, Instalado> instalados;
  std::uint32_t atalhos_versao = 0;
  std::uint32_t registros_versao = 0;
  bool operator==(const Estado&) const = default;
};

struct Preferencias {
  bool apps_automaticos = false;
  std::string launcher_avisado;
  bool operator==(const Preferencias&) const = default;
};

// ---- the two layouts ----

// Reads the bytes of a state file (strict: see the reader's rules).
Resultado<Estado> ler_estado_json(std::string_view bytes);
// The two-space indented layout, no final line break; invalid UTF-8 replaced.
Resultado<std::string> serializar_estado(const Estado& estado);
Resultado<Preferencias> ler_preferencias_json(std::string_view bytes);
// One compact line, no final line break; invalid UTF-8 replaced.
Resultado<std::string> serializar_preferencias(const Preferencias& preferencias);

// ---- the state file ----

// The state saved in `pasta_estado`. A missing file is the empty state. A file that is
// not a readable state is copied to "estado.json.corrompido", `recuperado` is set and the
// empty state returned. A file that exists but cannot be read now (access, I/O, not a
// regular file, larger than kTetoEstado, no memory) is an error: an empty state saved in
// its place would lose the installs and the anti-rollback values.
Resultado<Estado> carregar_estado(const std::filesystem::path& pasta_estado, bool& recuperado);
// Writes "estado.json" whole (temporary file, flush, one rename).
Resultado<void> salvar_estado(const std::filesystem::path& pasta_estado, const Estado& estado);

// ---- preferences ----

std::filesystem::path caminho_preferencias(const std::filesystem::path& pasta_estado);
// For reading only: the defaults whenever the file is missing, unreadable or not valid.
// Changes go through alterar_preferencias, which never turns a failed read into defaults.
Preferencias ler_preferencias(const std::filesystem::path& pasta_estado);
// Creates the folder, writes a temporary file of its own beside the target (no flush) and
// renames it over the target once (no waiting); a failed write leaves no temporary file.
ResultadoDe<void, ErroComando> salvar_preferencias(const std::filesystem::path& pasta_estado,
                                                   const Preferencias& preferencias);
// Read, change, write, under one process-wide mutex and the lock of
// "preferencias.json.guarda", so that concurrent changes (page commands, the tray, other
// launcher processes) are never lost. `mudar` returns whether it changed anything;
// nothing is written when it did not. Result: whether the file was written.
ResultadoDe<bool, ErroComando> alterar_preferencias(
    const std::filesystem::path& pasta_estado, const std::function<bool(Preferencias&)>& mudar);
// The work of the facade's automatic-updates switch.
ResultadoDe<void, ErroComando> apps_automaticos_definir(const std::filesystem::path& pasta_estado,
                                                        bool ligado);

}  // namespace lirno::operacao
