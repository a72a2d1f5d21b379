// The program's one URL parser: absolute URLs as web browsers read them (special
// schemes with their host rules, opaque hosts for the others), and their serialization.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::catalogo {

enum class TipoHost : std::uint8_t {
  Nenhum,   // no host at all ("mailto:x", "sc:/x")
  Vazio,    // the empty host ("file:///x", "sc:///x")
  Dominio,  // a special scheme's domain, lower-case ASCII
  Ipv4,
  Ipv6,   // kept in serialized form, brackets included
  Opaco,  // a non-special scheme's host, case kept, percent-encoded
};

struct Url {
  std::string esquema;  // lower case, without ":"
  std::string usuario;  // percent-encoded
  std::string senha;    // percent-encoded; empty means none
  std::string host;     // serialized host; meaningful unless tipo_host is Nenhum
  TipoHost tipo_host = TipoHost::Nenhum;
  std::optional<std::uint16_t> porta;    // absent when missing or the scheme's default
  bool caminho_opaco = false;            // "mailto:x": the path is one text, not segments
  std::vector<std::string> segmentos;    // the path's segments, percent-encoded
  std::optional<std::string> consulta;   // without "?"
  std::optional<std::string> fragmento;  // without "#"

  bool especial() const;
  bool tem_host() const { return tipo_host != TipoHost::Nenhum; }

  // The serialization: what a browser calls href.
  std::string href() const;
  // The pieces as a browser's URL object shows them.
  std::string protocolo() const;    // "https:"
  std::string caminho() const;      // "/a/b", or the opaque path
  std::string porta_texto() const;  // "" or the decimal port
  std::string busca() const;        // "" or "?" followed by a non-empty query
  std::string ancora() const;       // "" or "#" followed by a non-empty fragment

  bool operator==(const Url&) const = default;
};

// The scheme's default port, or none for a non-special scheme and "file".
std::optional<std::uint16_t> porta_padrao(std::string_view esquema);
bool esquema_especial(std::string_view esquema);

// Parses an absolute URL given as UTF-8. Domains outside ASCII (and their "xn--" form)
// and text that is not valid UTF-8 are refused. Failure: UrlRecusada with a short reason.
Resultado<Url> analisar_url(std::string_view entrada);

// The host parser on its own: `especial` selects domain rules, otherwise an opaque host.
struct Host {
  std::string texto;
  TipoHost tipo = TipoHost::Nenhum;
};
Resultado<Host> analisar_host(std::string_view entrada, bool especial);

}  // namespace lirno::catalogo
