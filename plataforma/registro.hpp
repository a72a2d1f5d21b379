// The Windows registry, emulated: each hive is one JSON file under the registry root,
// written atomically under a file lock so that several processes can change it safely.
// Key and value names compare case-insensitively and keep their case; values keep
// their type. HKLM is read-only unless the registry is opened for seeding (tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

enum class Colmeia : std::uint8_t { HKCU, HKLM };

// The largest hive file read; a larger one fails with code 223 (too large).
inline constexpr std::uint64_t kTetoColmeia = std::uint64_t{64} << 20;
// Windows' limits: a key path at most 512 levels deep, each key name at most 255
// characters (UTF-16 units). A write beyond them fails with code 87, as there; a hive
// file nested deeper is damaged.
inline constexpr std::size_t kNiveisDeChave = 512;
inline constexpr std::size_t kNomeDeChaveMaximo = 255;

enum class TipoValor : std::uint8_t { Sz, ExpandSz, Dword, Qword, Binario, Nenhum };

struct ValorRegistro {
  TipoValor tipo = TipoValor::Nenhum;
  std::string texto;         // Sz and ExpandSz
  std::uint64_t numero = 0;  // Dword and Qword
  std::string bytes;         // Binario and Nenhum

  static ValorRegistro sz(std::string t) { return {TipoValor::Sz, std::move(t), 0, {}}; }
  static ValorRegistro expand_sz(std::string t) {
    return {TipoValor::ExpandSz, std::move(t), 0, {}};
  }
  static ValorRegistro dword(std::uint32_t n) { return {TipoValor::Dword, {}, n, {}}; }
  static ValorRegistro qword(std::uint64_t n) { return {TipoValor::Qword, {}, n, {}}; }
  static ValorRegistro binario(std::string b) { return {TipoValor::Binario, {}, 0, std::move(b)}; }
  static ValorRegistro nenhum() { return {}; }
  bool operator==(const ValorRegistro&) const = default;
};

// A hive's file lock is tried again every kPassoEsperaColmeia, paused through the
// waiting seam, for up to kEsperaColmeia: longer than any read-modify-write of a hive
// takes, short enough that a process stopped while it holds the hive costs the others
// no more than the operation lock's own built-in wait.
inline constexpr std::chrono::milliseconds kEsperaColmeia{10000};
inline constexpr std::chrono::milliseconds kPassoEsperaColmeia{5};

// A missing key or value fails with Windows code 2, a write to a read-only hive with 5, a
// key path beyond the limits above with 87, as the system's own calls do. A hive held by another
// process beyond kEsperaColmeia fails with 33, the lock violation that Windows reports for a locked
// file.
class Registro {
 public:
  explicit Registro(std::filesystem::path raiz, bool hklm_gravavel = false);
  // The registry at $LIRNO_REGISTRO, else $XDG_DATA_HOME/lirno/registro.
  static Registro do_usuario();

  const std::filesystem::path& raiz() const { return raiz_; }

  // False also when the hive cannot be read; consultar_chave tells that apart.
  bool chave_existe(Colmeia c, std::string_view chave) const;
  // Whether the key exists; fails when the hive cannot be read (damaged, not a file).
  ResultadoSo<bool> consultar_chave(Colmeia c, std::string_view chave) const;
  ResultadoSo<ValorRegistro> ler_valor(Colmeia c, std::string_view chave,
                                       std::string_view nome) const;
  // The values of a key in their order, names as written.
  ResultadoSo<std::vector<std::pair<std::string, ValorRegistro>>> valores(
      Colmeia c, std::string_view chave) const;
  ResultadoSo<std::vector<std::string>> subchaves(Colmeia c, std::string_view chave) const;

  // Creates the key and its missing parents; an existing key is no error.
  ResultadoSo<void> criar_chave(Colmeia c, std::string_view chave);
  // Writes a value, creating the key when needed.
  ResultadoSo<void> escrever_valor(Colmeia c, std::string_view chave, std::string_view nome,
                                   const ValorRegistro& valor);
  ResultadoSo<void> apagar_valor(Colmeia c, std::string_view chave, std::string_view nome);
  // Deletes the key with its whole subtree.
  ResultadoSo<void> apagar_arvore(Colmeia c, std::string_view chave);

 private:
  std::filesystem::path raiz_;
  bool hklm_gravavel_;
};

// Names compare as the registry compares them: case-insensitively.
bool nomes_iguais(std::string_view a, std::string_view b);

// Injected failures of registry changes (tests run as root: permissions cannot make a
// write fail). The next `vezes` calls of `op` whose target contains `trecho` fail with the
// Windows code `codigo`; the target is the key path, and for a value a backslash and the
// value's name after it. Process-wide; tests clear them when they end.
enum class OpRegistro : std::uint8_t { CriarChave, EscreverValor, ApagarValor, ApagarArvore };
void injetar_falha_registro(OpRegistro op, std::uint32_t codigo, unsigned vezes = 1,
                            std::string trecho = {});
void limpar_falhas_registro();
// How many injected registry failures have been consumed since the last clearing.
unsigned falhas_registro_consumidas();

}  // namespace lirno::plataforma
