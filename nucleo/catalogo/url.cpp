// The URL parser's state machine (absolute URLs only: there is never a base URL) and
// the serializer.
#include "nucleo/catalogo/url.hpp"

#include <string>
#include <string_view>

#include "nucleo/catalogo/url_codificacao.hpp"

namespace lirno::catalogo {

namespace {

// Failures raised in this file are UrlRecusada with a short reason; host failures come back from
// analisar_host.
Erro recusa(std::string_view motivo) { return Erro(TipoErro::UrlRecusada, std::string(motivo)); }

// One state per turn of the loop in analisar_url; a state that hands the current character on
// steps p back by one, so the next turn reads it again.
enum class Estado {
  InicioEsquema,
  Esquema,
  BarrasAutoridadeEspecial,
  IgnorarBarrasAutoridade,
  CaminhoOuAutoridade,
  Autoridade,
  Host,
  Porta,
  Arquivo,
  BarraArquivo,
  HostArquivo,
  InicioCaminho,
  Caminho,
  CaminhoOpaco,
  Consulta,
  Fragmento,
};

// Stands for a position outside the text; it cannot equal any byte, which em returns as 0 to 255.
constexpr int kFim = -1;

bool letra_ascii(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito_ascii(int c) { return c >= '0' && c <= '9'; }
char minuscula(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool igual_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula(static_cast<unsigned char>(a[i])) != minuscula(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The encoded dot matches in either case, so "%2E" and "%2e" both count as ".".
bool segmento_ponto(std::string_view s) { return s == "." || igual_sem_caixa(s, "%2e"); }

bool segmento_ponto_ponto(std::string_view s) {
  return s == ".." || igual_sem_caixa(s, ".%2e") || igual_sem_caixa(s, "%2e.") ||
         igual_sem_caixa(s, "%2e%2e");
}

// "C:" or "C|".
bool letra_de_unidade(std::string_view s) {
  return s.size() == 2 && letra_ascii(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
bool letra_de_unidade_normalizada(std::string_view s) { return letra_de_unidade(s) && s[1] == ':'; }

void encurtar_caminho(Url& url) {
  if (url.esquema == "file" && url.segmentos.size() == 1 &&
      letra_de_unidade_normalizada(url.segmentos[0]))
    return;
  if (!url.segmentos.empty()) url.segmentos.pop_back();
}

// Removes every tab and line break, then the C0 controls and spaces at both ends.
std::string limpar_entrada(std::string_view entrada) {
  std::size_t ini = 0, fim = entrada.size();
  while (ini < fim && static_cast<unsigned char>(entrada[ini]) <= 0x20) ++ini;
  while (fim > ini && static_cast<unsigned char>(entrada[fim - 1]) <= 0x20) --fim;
  std::string s;
  s.reserve(fim - ini);
  for (std::size_t i = ini; i < fim; ++i)
    if (entrada[i] != '\t' && entrada[i] != '\n' && entrada[i] != '\r') s.push_back(entrada[i]);
  return s;
}

// Parses the decimal port text; more than 65535 is a failure.
std::optional<std::uint32_t> ler_porta(std::string_view texto) {
  std::uint32_t v = 0;
  for (char ch : texto) {
    v = v * 10 + static_cast<std::uint32_t>(ch - '0');
    if (v > 65535) return std::nullopt;
  }
  return v;
}

}  // namespace

bool esquema_especial(std::string_view e) {
  return e == "http" || e == "https" || e == "ws" || e == "wss" || e == "ftp" || e == "file";
}

std::optional<std::uint16_t> porta_padrao(std::string_view e) {
  if (e == "http" || e == "ws") return 80;
  if (e == "https" || e == "wss") return 443;
  if (e == "ftp") return 21;
  return std::nullopt;
}

bool Url::especial() const { return esquema_especial(esquema); }

Resultado<Url> analisar_url(std::string_view entrada) {
  // Validity is checked on the raw input, before tabs and line breaks are removed.
  if (!utf8_valido(entrada)) return recusa("UTF-8 inválido");
  const std::string s = limpar_entrada(entrada);
  const auto n = static_cast<std::ptrdiff_t>(s.size());
  // Gives the byte at i, or kFim for any position before 0 or at or past the end, so lookahead
  // with em(p + 1) needs no bounds check.
  auto em = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && i < n ? static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) : kFim;
  };

  Url url;
  Estado estado = Estado::InicioEsquema;
  std::string buffer;
  // arroba_vista marks an "@" already seen; dentro_colchetes keeps a ":" inside "[...]" from
  // ending the host; senha_vista makes the first ":" of the userinfo split user from password.
  bool arroba_vista = false, dentro_colchetes = false, senha_vista = false;
  bool especial = false;

  // The turn at p == n sees kFim; a state that rereads it moves p back to n - 1, so the loop runs
  // once more and the next state also sees the end.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = em(p);
    switch (estado) {
      case Estado::InicioEsquema:
        // The scheme must start with an ASCII letter: "1a:b" and "//x" are refused.
        if (!letra_ascii(c)) return recusa("sem esquema");
        buffer.push_back(minuscula(c));
        estado = Estado::Esquema;
        break;

      case Estado::Esquema:
        if (letra_ascii(c) || digito_ascii(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(minuscula(c));
        } else if (c == ':') {
          // buffer is cleared after the move because a moved-from string's contents are
          // unspecified.
          url.esquema = std::move(buffer);
          buffer.clear();
          especial = url.especial();
          // The scheme picks the route: "file" its own states, other special schemes their
          // slashes, "sc:/" the path-or-authority state with the "/" skipped, anything else an
          // opaque path such as "mailto:x".
          if (url.esquema == "file") {
            estado = Estado::Arquivo;
          } else if (especial) {
            estado = Estado::BarrasAutoridadeEspecial;
          } else if (em(p + 1) == '/') {
            estado = Estado::CaminhoOuAutoridade;
            ++p;
          } else {
            url.caminho_opaco = true;
            url.segmentos.assign(1, std::string());
            estado = Estado::CaminhoOpaco;
          }
        } else {
          return recusa("sem esquema");
        }
        break;

      case Estado::BarrasAutoridadeEspecial:
        if (c == '/' && em(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        estado = Estado::IgnorarBarrasAutoridade;
        break;

      case Estado::IgnorarBarrasAutoridade:
        if (c != '/' && c != '\\') {
          estado = Estado::Autoridade;
          --p;
        }
        break;

      case Estado::CaminhoOuAutoridade:
        // After "sc:/", a second "/" opens an authority; any other character is reread as the
        // path.
        if (c == '/') {
          estado = Estado::Autoridade;
        } else {
          estado = Estado::Caminho;
          --p;
        }
        break;

      case Estado::Autoridade:
        if (c == '@') {
          // On a later "@" the earlier one joins the userinfo: the buffer gets "%40" in front, so
          // in "a@b@h" the "@" between "a" and "b" survives encoded.
          if (arroba_vista) buffer.insert(0, "%40");
          arroba_vista = true;
          for (char ch : buffer) {
            if (ch == ':' && !senha_vista) {
              senha_vista = true;
              continue;
            }
            codificar_byte(ConjuntoCodificacao::Usuario, static_cast<unsigned char>(ch),
                           senha_vista ? url.senha : url.usuario);
          }
          buffer.clear();
        } else if (c == kFim || c == '/' || c == '?' || c == '#' || (especial && c == '\\')) {
          if (arroba_vista && buffer.empty()) return recusa("host ausente");
          // The buffer held the host and port, so p rewinds to just before them: for "u@h/" it
          // moves from "/" back to "@", and the next turn reads "h".
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          estado = Estado::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case Estado::Host:
        if (c == ':' && !dentro_colchetes) {
          if (buffer.empty()) return recusa("host ausente");
          auto host = analisar_host(buffer, especial);
          if (!host.ok()) return std::move(host).erro();
          url.host = std::move(host->texto);
          url.tipo_host = host->tipo;
          buffer.clear();
          estado = Estado::Porta;
        } else if (c == kFim || c == '/' || c == '?' || c == '#' || (especial && c == '\\')) {
          --p;
          // Only special schemes refuse the empty host here; a non-special one passes the empty
          // buffer to analisar_host.
          if (especial && buffer.empty()) return recusa("host ausente");
          auto host = analisar_host(buffer, especial);
          if (!host.ok()) return std::move(host).erro();
          url.host = std::move(host->texto);
          url.tipo_host = host->tipo;
          buffer.clear();
          estado = Estado::InicioCaminho;
        } else {
          if (c == '[') dentro_colchetes = true;
          if (c == ']') dentro_colchetes = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case Estado::Porta:
        if (digito_ascii(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kFim || c == '/' || c == '?' || c == '#' || (especial && c == '\\')) {
          if (!buffer.empty()) {
            auto porta = ler_porta(buffer);
            if (!porta) return recusa("porta fora da faixa");
            const auto p16 = static_cast<std::uint16_t>(*porta);
            if (porta_padrao(url.esquema) == p16) {
              url.porta.reset();
            } else {
              url.porta = p16;
            }
            buffer.clear();
          }
          estado = Estado::InicioCaminho;
          --p;
        } else {
          // Any other character, such as the "a" in "h:8a", fails the port.
          return recusa("porta inválida");
        }
        break;

      case Estado::Arquivo:
        // A file URL always has a host, empty unless HostArquivo finds one; "file:x" goes straight
        // to the path.
        url.host.clear();
        url.tipo_host = TipoHost::Vazio;
        if (c == '/' || c == '\\') {
          estado = Estado::BarraArquivo;
        } else {
          estado = Estado::Caminho;
          --p;
        }
        break;

      case Estado::BarraArquivo:
        if (c == '/' || c == '\\') {
          estado = Estado::HostArquivo;
        } else {
          estado = Estado::Caminho;
          --p;
        }
        break;

      case Estado::HostArquivo:
        if (c == kFim || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (letra_de_unidade(buffer)) {
            // The drive letter stays in the buffer and becomes the path's first segment.
            estado = Estado::Caminho;
          } else if (buffer.empty()) {
            url.host.clear();
            url.tipo_host = TipoHost::Vazio;
            estado = Estado::InicioCaminho;
          } else {
            auto host = analisar_host(buffer, true);
            if (!host.ok()) return std::move(host).erro();
            if (host->texto == "localhost") {
              url.host.clear();
              url.tipo_host = TipoHost::Vazio;
            } else {
              url.host = std::move(host->texto);
              url.tipo_host = host->tipo;
            }
            buffer.clear();
            estado = Estado::InicioCaminho;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case Estado::InicioCaminho:
        // For special schemes one leading "/" or "\" opens the path and is consumed; any other
        // character is reread as the path.
        if (especial) {
          estado = Estado::Caminho;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.consulta.emplace();
          estado = Estado::Consulta;
        } else if (c == '#') {
          url.fragmento.emplace();
          estado = Estado::Fragmento;
        } else if (c != kFim) {
          estado = Estado::Caminho;
          if (c != '/') --p;
        }
        break;

      case Estado::Caminho:
        if (c == kFim || c == '/' || (especial && c == '\\') || c == '?' || c == '#') {
          const bool barra = c == '/' || (especial && c == '\\');
          // ".." removes the previous segment; when it ends the path, as in "/a/b/..", an empty
          // segment is added, giving "/a/" rather than "/a".
          if (segmento_ponto_ponto(buffer)) {
            encurtar_caminho(url);
            if (!barra) url.segmentos.emplace_back();
          } else if (segmento_ponto(buffer)) {
            // Likewise "/a/./b" gives "/a/b", and "/a/." gives "/a/".
            if (!barra) url.segmentos.emplace_back();
          } else {
            if (url.esquema == "file" && url.segmentos.empty() && letra_de_unidade(buffer))
              buffer[1] = ':';
            url.segmentos.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.consulta.emplace();
            estado = Estado::Consulta;
          } else if (c == '#') {
            url.fragmento.emplace();
            estado = Estado::Fragmento;
          }
        } else {
          codificar_byte(ConjuntoCodificacao::Caminho, static_cast<unsigned char>(c), buffer);
        }
        break;

      case Estado::CaminhoOpaco:
        if (c == '?') {
          url.consulta.emplace();
          estado = Estado::Consulta;
        } else if (c == '#') {
          url.fragmento.emplace();
          estado = Estado::Fragmento;
        } else if (c == ' ' && (em(p + 1) == '?' || em(p + 1) == '#')) {
          // The last space before "?" or "#" is written "%20": without the query and
          // fragment it would end the serialization, and reading back strips it.
          url.segmentos[0] += "%20";
        } else if (c != kFim) {
          codificar_byte(ConjuntoCodificacao::Controles, static_cast<unsigned char>(c),
                         url.segmentos[0]);
        }
        break;

      case Estado::Consulta:
        if (c == '#' || c == kFim) {
          // The whole query is gathered raw and encoded in one go at "#" or the end, with a
          // separate set for special schemes.
          codificar(
              especial ? ConjuntoCodificacao::ConsultaEspecial : ConjuntoCodificacao::Consulta,
              buffer, *url.consulta);
          buffer.clear();
          if (c == '#') {
            url.fragmento.emplace();
            estado = Estado::Fragmento;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case Estado::Fragmento:
        // The fragment runs to the end, so a later "#" is part of it.
        if (c != kFim)
          codificar_byte(ConjuntoCodificacao::Fragmento, static_cast<unsigned char>(c),
                         *url.fragmento);
        break;
    }
    // After a step that ends at the end of input, the machine stops.
    if (p >= n) break;
  }
  return url;
}

std::string Url::protocolo() const { return esquema + ":"; }

std::string Url::caminho() const {
  // A segmented path joins each segment after "/", so no segments give "" and one empty segment
  // gives "/".
  if (caminho_opaco) return segmentos.empty() ? std::string() : segmentos[0];
  std::string s;
  for (const auto& seg : segmentos) {
    s.push_back('/');
    s += seg;
  }
  return s;
}

std::string Url::porta_texto() const { return porta ? std::to_string(*porta) : std::string(); }

std::string Url::busca() const {
  return consulta && !consulta->empty() ? "?" + *consulta : std::string();
}

std::string Url::ancora() const {
  return fragmento && !fragmento->empty() ? "#" + *fragmento : std::string();
}

std::string Url::href() const {
  std::string s = esquema + ":";
  if (tem_host()) {
    s += "//";
    // Userinfo appears only when a part is non-empty, the password after ":".
    if (!usuario.empty() || !senha.empty()) {
      s += usuario;
      if (!senha.empty()) s += ":" + senha;
      s.push_back('@');
    }
    s += host;
    // porta holds only a non-default port, so a default port never appears here.
    if (porta) s += ":" + std::to_string(*porta);
  } else if (!caminho_opaco && segmentos.size() > 1 && segmentos[0].empty()) {
    // Keeps "//x" in the path from reading back as a host.
    s += "/.";
  }
  s += caminho();
  if (consulta) s += "?" + *consulta;
  if (fragmento) s += "#" + *fragmento;
  return s;
}

}  // namespace lirno::catalogo
