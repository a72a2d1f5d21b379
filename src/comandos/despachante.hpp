// The one entry of the pages' calls into the backend: the permission check of the calling
// window, then the command's argument check, then the command. Every call is answered
// exactly once, through its answer channel, and no exception leaves this entry.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "src/comandos/contexto.hpp"
#include "src/comandos/resposta.hpp"

namespace lirno::comandos {

struct Chamada {
  std::string janela;        // the calling window's label, as the shell registered it
  std::string webview;       // the calling web view's label
  bool pagina_local = true;  // the page is one of the application's own
  std::string comando;       // a command's name, or a framework key "plugin:app|version"
  nlohmann::json argumentos = nlohmann::json::object();
};

// Refusals answer a plain text ("Command X not allowed by ACL", "invalid args ..."); a
// command answers its JSON value or its error object. Synchronous commands have answered
// when this returns; asynchronous ones answer from their worker.
void invocar(const std::shared_ptr<Contexto>& contexto, const Chamada& chamada,
             Resposta resposta) noexcept;

}  // namespace lirno::comandos
