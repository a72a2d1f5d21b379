// The page bridge's rules, apart from WebKit: the application's own address space, what
// it serves with which type and policy, the call a page sends, the envelope that answers
// it, and the text an event reaches a page as.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "plataforma/resultado.hpp"

namespace lirno::ponte {

// The pages live at "lirno://localhost/<key>"; nothing else is ever shown in a window.
inline constexpr std::string_view kEsquema = "lirno";
inline constexpr std::string_view kOrigem = "lirno://localhost";

std::string endereco_da_pagina(std::string_view chave);
// Whether the address is one of the application's own pages.
bool endereco_do_app(std::string_view uri);
// The asset key of an address of the application ("/index.html"), without query or
// fragment; nothing for any other address.
std::optional<std::string> chave_do_endereco(std::string_view uri);

// The content type by the key's extension; for a key without a known one, plain UTF-8 text
// when the content is such text, else bytes.
std::string_view tipo_de_conteudo(std::string_view chave, std::string_view conteudo);
bool e_pagina(std::string_view chave);
// The application's policy, with the page's script hashes added to "script-src".
std::string politica_da_pagina(std::string_view politica, std::span<const std::string_view> hashes);

// One call of a page: the command's name and its JSON arguments.
struct Chamada {
  std::string comando;
  nlohmann::json argumentos;
};
// The page's message {"cmd": text, "args": any}; a refusal text otherwise.
ResultadoDe<Chamada, std::string> ler_chamada(std::string_view texto);

// How a call ends: a value resolves it, an error object or a text rejects it. Values and
// error objects travel as the JSON text their writer made, so that key order holds.
struct Valor {
  std::string json;
};
struct ErroObjeto {
  std::string json;
};
struct Texto {
  std::string texto;
};
using Resposta = std::variant<Valor, ErroObjeto, Texto>;

// {"ok": value}, {"erro": object} or {"texto": text}: the injected script resolves or
// rejects by the key. A value or object that is no JSON text becomes a refusal text.
std::string envelope(const Resposta& resposta);
inline constexpr std::string_view kRespostaInvalida = "the command's answer is not JSON";

// The one-shot answer of a call, callable once from any thread; a copy shares the same
// call. A call dropped without an answer is answered with a text, so that a page never
// waits for ever.
class Responder {
 public:
  using Entregar = std::function<void(std::string envelope)>;
  explicit Responder(Entregar entregar);
  // False when the call had been answered already (the second answer is dropped).
  bool responder(Resposta resposta) const;

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

inline constexpr std::string_view kSemResposta = "the command ended without an answer";

// Event names: non-empty, letters, digits, "-", "/", ":" and "_".
bool nome_de_evento_valido(std::string_view nome);
struct EventoRecusado {
  std::string motivo;
};
// {"event": name, "payload": payload}: what a listening page receives, as one JSON text.
// Refused when the name is not valid or the payload is no JSON text.
ResultadoDe<std::string, EventoRecusado> mensagem_de_evento(std::string_view nome,
                                                            std::string_view payload_json);

}  // namespace lirno::ponte
