// The journal of an app operation that changes the disk in several steps.
//
// Before its first change, an install, repair, return to the previous version or removal
// writes what it is about to do, and what it needs to undo it, to "operacao-em-curso.json"
// in the Estado folder, flushed; it deletes the file once the state is saved (or its own
// undo is done). The file is only written and read under the operation lock, so whoever
// takes the lock and still finds it knows that its writer died midway: before anything
// else, the taker finishes that operation's way out, from the journal and the state on
// disk. An install or repair whose state was not saved yet is undone; a removal goes on to
// its end. Without that a killed launcher would leave a version folder, "atual.json", a
// shortcut or an Uninstall entry that the state does not know, or a record whose files
// are gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/erro.hpp"
#include "nucleo/operacao/trava.hpp"

namespace lirno::operacao {
struct ContextoOperacao;
}

namespace lirno::apps {

inline constexpr std::string_view kArquivoDiario = "operacao-em-curso.json";
// The install of an app with its requirements spans several journaled installs: this one
// stays open across them, so that the components it installed go again unless the app's
// own state was saved.
inline constexpr std::string_view kArquivoDiarioRequisitos = "requisitos-em-curso.json";

enum class TipoDiario : std::uint8_t {
  Instalacao,  // a version put in place (instalar_versao)
  Reparo,      // a version folder replaced (repair)
  Retorno,     // the return to the previous version when opening
  Remocao,     // apps removed (uninstall, remove-all)
  Requisitos,  // an install with requirements: its components go unless the app is saved
};

// A file as it was before the operation, to put back.
struct ArquivoDoDiario {
  std::string caminho;
  std::optional<std::string> hex;  // its bytes in hex; none: there was no file
};

struct Diario {
  TipoDiario tipo = TipoDiario::Instalacao;
  std::string id;
  // Install, repair, return: the record the saved state holds once the operation is done.
  std::string versao;
  std::string sha256_executavel;
  std::string executavel;
  bool componente = false;
  std::string preparo;                    // the staging folder
  std::string afastada;                   // repair: where the old version folder is set aside
  std::vector<ArquivoDoDiario> arquivos;  // files the undo puts back
  // Removal: the apps, in order. Requirements: the ones not installed when the call began.
  std::vector<std::string> remover;
  std::string motivo;  // removal, requirements: the install reason the others lose
};

std::filesystem::path caminho_diario(const Ambiente& ambiente);
std::filesystem::path caminho_diario_requisitos(const Ambiente& ambiente);

// Writes the journal, flushed, before the operation's first change. A journal of the type
// Requisitos goes to its own file.
Resultado<void> abrir_diario(const Ambiente& ambiente, const Diario& diario);
// The operation is over (done, or undone by itself). Never fails.
void fechar_diario(const Ambiente& ambiente) noexcept;
void fechar_diario_requisitos(const Ambiente& ambiente) noexcept;

// Finishes an operation whose process died, when its journal is there (the single
// install's first, then the install with requirements around it). The caller holds
// the operation lock and the state it loaded under it; failures are ignored, as in the
// operation's own way out, and the journal is gone afterwards. Anything else at its name (a
// folder, a link, a FIFO, a file too large to read) is moved aside beside it, and the
// failure log says where.
void retomar_diario(operacao::ContextoOperacao& ctx);

// The operation lock (Trava::tomar), then the way out of an operation that died holding it.
Resultado<operacao::Trava> tomar_trava(operacao::ContextoOperacao& ctx);

// The kept file, and the bytes it held.
ArquivoDoDiario arquivo_do_diario(const std::filesystem::path& caminho,
                                  const std::optional<std::string>& bytes);
// Keeps the file as it is now in the journal: its bytes, or that there is none. A file that
// exists but cannot be read is not kept, so that an undo never deletes what it could not keep.
void guardar_no_diario(Diario& diario, const std::filesystem::path& caminho);
// Puts the kept file back: its bytes, or no file. Failures are ignored.
void restaurar_do_diario(const ArquivoDoDiario& arquivo);

}  // namespace lirno::apps
