// Host parsing: domains, IPv4 (with its numeric forms), IPv6 literals and opaque hosts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/url.hpp"
#include "nucleo/catalogo/url_codificacao.hpp"

namespace lirno::catalogo {

namespace {

// Every host error has the UrlRecusada kind; only the message differs.
Erro recusa(std::string_view motivo) { return Erro(TipoErro::UrlRecusada, std::string(motivo)); }

// These bytes are refused in every host, opaque or special. Percent, other control bytes and 0x7F
// are refused only in domains, through proibido_em_dominio.
bool proibido_em_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool proibido_em_dominio(unsigned char c) {
  return proibido_em_host(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Empty parts are kept: "a..b" gives "a", "", "b" and "a." gives "a", "". Empty input gives one
// empty part, so back() is always valid for callers.
std::vector<std::string_view> partes_por_ponto(std::string_view texto) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t p = texto.find('.', inicio);
    if (p == std::string_view::npos) {
      partes.push_back(texto.substr(inicio));
      return partes;
    }
    partes.push_back(texto.substr(inicio, p - inicio));
    inicio = p + 1;
  }
}

// One part of an IPv4 address: decimal, octal with a leading "0", hex after "0x".
// Values past 2^32 saturate, which every caller refuses anyway.
std::optional<std::uint64_t> numero_ipv4(std::string_view parte) {
  if (parte.empty()) return std::nullopt;
  unsigned base = 10;
  // "0" alone stays decimal, because the octal branch needs two characters. A bare "0x" leaves
  // nothing after the prefix, so the loop never runs and the value is zero.
  if (parte.size() >= 2 && parte[0] == '0' && (parte[1] == 'x' || parte[1] == 'X')) {
    base = 16;
    parte.remove_prefix(2);
  } else if (parte.size() >= 2 && parte[0] == '0') {
    base = 8;
    parte.remove_prefix(1);
  }
  std::uint64_t valor = 0;
  for (char c : parte) {
    unsigned digito;
    if (base == 16 && hex_ascii(c)) {
      digito = static_cast<unsigned>(valor_hex(c));
    } else if (c >= '0' && c <= '9' && static_cast<unsigned>(c - '0') < base) {
      digito = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // Once the value passes 2^40 it stops growing, so a long run of digits cannot overflow 64
    // bits. The value still stays above every limit that analisar_ipv4 accepts.
    if (valor <= (std::uint64_t{1} << 40)) valor = valor * base + digito;
  }
  return valor;
}

// The last label, ignoring one trailing dot, decides whether the domain goes to the IPv4 parser.
// For example, "a.0x1f" and "a.9" return true, while "a." looks at "a" and returns false.
bool termina_em_numero(std::string_view dominio) {
  auto partes = partes_por_ponto(dominio);
  if (partes.back().empty()) {
    // A single empty part means the text was empty, so there is no number.
    if (partes.size() == 1) return false;
    partes.pop_back();
  }
  const std::string_view ultima = partes.back();
  if (!ultima.empty() && ultima.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  return numero_ipv4(ultima).has_value();
}

Resultado<Host> analisar_ipv4(std::string_view texto) {
  auto partes = partes_por_ponto(texto);
  // One trailing dot is dropped, so "1.2.3.4." is accepted. A second trailing dot leaves an empty
  // part, and numero_ipv4 refuses it.
  if (partes.back().empty() && partes.size() > 1) partes.pop_back();
  if (partes.size() > 4) return recusa("IPv4 com partes demais");
  std::vector<std::uint64_t> numeros;
  for (std::string_view parte : partes) {
    auto n = numero_ipv4(parte);
    if (!n) return recusa("IPv4 inválido");
    numeros.push_back(*n);
  }
  // Every part except the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i)
    if (numeros[i] > 255) return recusa("IPv4 fora da faixa");
  // The last part fills the bytes the earlier parts leave free. With four parts the limit is 2^8;
  // with one part it is 2^32.
  const std::uint64_t limite = std::uint64_t{1} << (8 * (5 - numeros.size()));
  if (numeros.back() >= limite) return recusa("IPv4 fora da faixa");
  std::uint64_t ip = numeros.back();
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i) ip += numeros[i] << (8 * (3 - i));
  std::string s;
  for (int i = 3; i >= 0; --i) {
    s += std::to_string((ip >> (8 * i)) & 0xFF);
    if (i > 0) s.push_back('.');
  }
  return Host{std::move(s), TipoHost::Ipv4};
}

std::string serializar_ipv6(const std::array<std::uint16_t, 8>& end) {
  // The first longest run of two or more zero pieces is written as "::".
  int comprimir = -1, melhor = 1;
  for (int i = 0; i < 8;) {
    if (end[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && end[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > melhor) {
      melhor = j - i;
      comprimir = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "[";
  bool pular_zeros = false;
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t peca = end[static_cast<std::size_t>(i)];
    if (pular_zeros && peca == 0) continue;
    pular_zeros = false;
    // At the start of the run, "::" is written only for piece 0, because any earlier piece already
    // ended with ':'. For example, {1,0,0,0,0,0,0,0} becomes "[1::]".
    if (comprimir == i) {
      s += i == 0 ? "::" : ":";
      pular_zeros = true;
      continue;
    }
    bool algum = false;
    // Leading zero digits are dropped, but the last digit is always written: 0x00AB gives "ab" and
    // 0 gives "0".
    for (int d = 12; d >= 0; d -= 4) {
      const unsigned v = (peca >> d) & 0xFu;
      if (v != 0 || algum || d == 0) {
        s.push_back(kHex[v]);
        algum = true;
      }
    }
    if (i != 7) s.push_back(':');
  }
  s.push_back(']');
  return s;
}

// Pieces are read from left to right into end. comprimir holds the piece index just after the
// "::", and at the end the pieces parsed after that point are swapped to the end of the array.
Resultado<Host> analisar_ipv6(std::string_view t) {
  std::array<std::uint16_t, 8> end{};
  std::size_t peca = 0;
  std::optional<std::size_t> comprimir;
  std::size_t p = 0;
  const std::size_t n = t.size();
  auto c = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(t[i]) : -1; };
  const auto ruim = [] { return recusa("IPv6 inválido"); };

  if (c(p) == ':') {
    if (c(p + 1) != ':') return ruim();
    p += 2;
    ++peca;
    comprimir = peca;
  }
  while (c(p) != -1) {
    // A ninth piece is refused.
    if (peca == 8) return ruim();
    if (c(p) == ':') {
      if (comprimir) return ruim();
      ++p;
      ++peca;
      comprimir = peca;
      continue;
    }
    unsigned valor = 0;
    std::size_t comprimento = 0;
    // A piece takes at most four hex digits. A fifth digit stays at p and then fails the check
    // that the next character is ':' or the end.
    while (comprimento < 4 && c(p) != -1 && hex_ascii(static_cast<char>(c(p)))) {
      valor = valor * 16 + static_cast<unsigned>(valor_hex(static_cast<char>(c(p))));
      ++p;
      ++comprimento;
    }
    if (c(p) == '.') {
      // An IPv4 address in the last 32 bits.
      if (comprimento == 0) return ruim();
      // The digits just read are reread as the first decimal part of the embedded IPv4 address.
      p -= comprimento;
      // The embedded IPv4 address fills two pieces, so it must start at piece 6 or earlier.
      if (peca > 6) return ruim();
      int vistos = 0;
      while (c(p) != -1) {
        std::optional<unsigned> parte;
        if (vistos > 0) {
          if (c(p) == '.' && vistos < 4) {
            ++p;
          } else {
            return ruim();
          }
        }
        if (c(p) < '0' || c(p) > '9') return ruim();
        while (c(p) >= '0' && c(p) <= '9') {
          const unsigned d = static_cast<unsigned>(c(p) - '0');
          if (!parte) {
            parte = d;
          } else if (*parte == 0) {
            return ruim();
          } else {
            parte = *parte * 10 + d;
          }
          if (*parte > 255) return ruim();
          ++p;
        }
        end[peca] = static_cast<std::uint16_t>(end[peca] * 0x100 + *parte);
        ++vistos;
        if (vistos == 2 || vistos == 4) ++peca;
      }
      if (vistos != 4) return ruim();
      break;
    }
    if (c(p) == ':') {
      ++p;
      // A single ':' at the very end is refused.
      if (c(p) == -1) return ruim();
    } else if (c(p) != -1) {
      return ruim();
    }
    end[peca] = static_cast<std::uint16_t>(valor);
    ++peca;
  }
  // For example, "1::2" leaves end = {1,0,2,…}, peca 3 and comprimir 2. One swap, end[7] with
  // end[2], gives {1,0,0,0,0,0,0,2}. Without "::", exactly eight pieces are required.
  if (comprimir) {
    std::size_t trocas = peca - *comprimir;
    peca = 7;
    while (peca != 0 && trocas > 0) {
      std::swap(end[peca], end[*comprimir + trocas - 1]);
      --peca;
      --trocas;
    }
  } else if (peca != 8) {
    return ruim();
  }
  return Host{serializar_ipv6(end), TipoHost::Ipv6};
}

// An opaque host refuses the forbidden bytes and percent-encodes only bytes outside printable
// ASCII. Empty input gives the Vazio type.
Resultado<Host> analisar_opaco(std::string_view t) {
  for (char ch : t)
    if (proibido_em_host(static_cast<unsigned char>(ch)))
      return recusa("host com caractere proibido");
  Host h;
  h.tipo = t.empty() ? TipoHost::Vazio : TipoHost::Opaco;
  codificar(ConjuntoCodificacao::Controles, t, h.texto);
  return h;
}

}  // namespace

Resultado<Host> analisar_host(std::string_view entrada, bool especial) {
  if (!entrada.empty() && entrada.front() == '[') {
    // A lone "[" is refused; "[]" passes the check here and reaches analisar_ipv6 with empty text.
    if (entrada.size() < 2 || entrada.back() != ']') return recusa("IPv6 sem fechamento");
    return analisar_ipv6(entrada.substr(1, entrada.size() - 2));
  }
  if (!especial) return analisar_opaco(entrada);
  if (entrada.empty()) return recusa("host vazio");

  // Decoding comes before the checks, so "%2F" turns into '/' and is refused below, and "%41" is
  // lowercased to 'a'.
  std::string dominio = decodificar_porcento(entrada);
  // Without international domain tables, only plain ASCII labels are accepted.
  for (char& ch : dominio) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) return recusa("domínio fora do ASCII");
    if (b >= 'A' && b <= 'Z') ch = static_cast<char>(b - 'A' + 'a');
  }
  if (dominio.empty()) return recusa("host vazio");
  for (std::string_view rotulo : partes_por_ponto(dominio))
    if (rotulo.substr(0, 4) == "xn--") return recusa("domínio fora do ASCII");
  for (char ch : dominio)
    if (proibido_em_dominio(static_cast<unsigned char>(ch)))
      return recusa("host com caractere proibido");
  if (termina_em_numero(dominio)) return analisar_ipv4(dominio);
  return Host{std::move(dominio), TipoHost::Dominio};
}

}  // namespace lirno::catalogo
