// The page bridge's rules.
#include "src/ponte/protocolo.hpp"

#include <atomic>

#include "nucleo/base/texto.hpp"

namespace lirno::ponte {

namespace {

std::string prefixo() { return std::string(kOrigem) + "/"; }

bool termina_com(std::string_view s, std::string_view fim) {
  return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

// Compact output, with invalid UTF-8 in strings replaced instead of raising an exception.
std::string escrever(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text a browser can show as it is: UTF-8 with no control character but tab, line feed,
// form feed and carriage return.
bool parece_texto(std::string_view conteudo) {
  // Any control byte except tab, LF, FF and CR, or DEL (0x7F), marks the content as not text. Only
  // then is UTF-8 validity checked.
  for (char c : conteudo) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r') || b == 0x7F) return false;
  }
  return utf8_valido(conteudo);
}

}  // namespace

std::string endereco_da_pagina(std::string_view chave) {
  return std::string(kOrigem) + std::string(chave);
}

bool endereco_do_app(std::string_view uri) { return uri.starts_with(prefixo()); }

std::optional<std::string> chave_do_endereco(std::string_view uri) {
  if (!endereco_do_app(uri)) return std::nullopt;
  std::string_view resto = uri.substr(kOrigem.size());
  resto = resto.substr(0, resto.find_first_of("?#"));
  return std::string(resto);
}

std::string_view tipo_de_conteudo(std::string_view chave, std::string_view conteudo) {
  struct Par {
    std::string_view ext, tipo;
  };
  static constexpr Par kTipos[] = {
      {".html", "text/html"},    {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},      {".woff2", "font/woff2"},
      {".txt", "text/plain"},    {".sha256", "text/plain"},
  };
  // A known extension wins regardless of the content, so a ".sha256" key is served as text/plain
  // even if its bytes are not text.
  for (const auto& p : kTipos)
    if (termina_com(chave, p.ext)) return p.tipo;
  if (parece_texto(conteudo)) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

bool e_pagina(std::string_view chave) { return termina_com(chave, ".html"); }

// The hashes are inserted right after the first "script-src 'self'". For example, "script-src
// 'self'; img-src 'self'" with hashes {"'h1'","'h2'"} becomes "script-src 'self' 'h1' 'h2';
// img-src 'self'". Without that directive, or with no hashes, the policy is returned as it is.
std::string politica_da_pagina(std::string_view politica,
                               std::span<const std::string_view> hashes) {
  std::string r(politica);
  constexpr std::string_view kScript = "script-src 'self'";
  const auto pos = r.find(kScript);
  if (pos == std::string::npos || hashes.empty()) return r;
  std::string extra;
  for (auto h : hashes) {
    extra += ' ';
    extra += h;
  }
  r.insert(pos + kScript.size(), extra);
  return r;
}

ResultadoDe<Chamada, std::string> ler_chamada(std::string_view texto) {
  // The text is parsed without exceptions. When "args" is missing it becomes an empty object, but
  // if present it is kept whatever its type, so commands must check its shape themselves.
  auto j = nlohmann::json::parse(texto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::string("invalid call: not a JSON object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) return std::string("invalid call: no command name");
  Chamada c;
  c.comando = cmd->get<std::string>();
  auto args = j.find("args");
  c.argumentos = args == j.end() ? nlohmann::json::object() : *args;
  return c;
}

std::string envelope(const Resposta& resposta) {
  // Value and error texts are spliced in verbatim to keep their key order. They are only checked
  // to be JSON first, and invalid text turns the whole answer into the refusal text. A Texto is
  // written through the JSON library, so it is always escaped.
  auto embrulhar = [](std::string_view chave, const std::string& json) {
    if (!nlohmann::json::accept(json)) return envelope(Texto{std::string(kRespostaInvalida)});
    return "{\"" + std::string(chave) + "\":" + json + "}";
  };
  if (const auto* v = std::get_if<Valor>(&resposta)) return embrulhar("ok", v->json);
  if (const auto* o = std::get_if<ErroObjeto>(&resposta)) return embrulhar("erro", o->json);
  nlohmann::json e = nlohmann::json::object();
  e["texto"] = std::get<Texto>(resposta).texto;
  return escrever(e);
}

struct Responder::Estado {
  explicit Estado(Entregar e) : entregar(std::move(e)) {}
  // When the last copy of a Responder goes away unanswered, the page gets kSemResposta. The atomic
  // flag makes this and responder() deliver exactly once between them, across threads.
  ~Estado() {
    if (!respondido.exchange(true)) entregar(envelope(Texto{std::string(kSemResposta)}));
  }
  Entregar entregar;
  std::atomic<bool> respondido{false};
};

Responder::Responder(Entregar entregar) : estado_(std::make_shared<Estado>(std::move(entregar))) {}

bool Responder::responder(Resposta resposta) const {
  if (estado_->respondido.exchange(true)) return false;
  estado_->entregar(envelope(resposta));
  return true;
}

bool nome_de_evento_valido(std::string_view nome) {
  if (nome.empty()) return false;
  // Only ASCII letters and digits qualify; any byte outside the listed set, including UTF-8
  // multibyte bytes, fails.
  for (char c : nome) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

ResultadoDe<std::string, EventoRecusado> mensagem_de_evento(std::string_view nome,
                                                            std::string_view payload_json) {
  if (!nome_de_evento_valido(nome)) return EventoRecusado{"invalid event name"};
  // The payload is parsed again and written back out, so the page receives normalized JSON.
  // Because the default JSON object keeps its keys sorted, "event" precedes "payload".
  auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return EventoRecusado{"invalid event payload"};
  nlohmann::json m = nlohmann::json::object();
  m["event"] = std::string(nome);
  m["payload"] = std::move(payload);
  return escrever(m);
}

}  // namespace lirno::ponte
