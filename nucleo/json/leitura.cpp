// Typed record reading: the messages and helpers behind the record descriptions.
#include "nucleo/json/leitura.hpp"

namespace lirno::json {

namespace {

// Containers are reported before their opening bracket, scalars at their last byte.
std::size_t lidos_ao_achar(const ValorJson& v) {
  const NoJson& no = v.no();
  return no.tipo == TipoJson::Lista || no.tipo == TipoJson::Objeto ? no.inicio : no.fim;
}

// Reserves the text's size plus two so the backticks fit in one allocation; "ab" becomes "`ab`".
std::string entre_crases(std::string_view s) {
  std::string r;
  r.reserve(s.size() + 2);
  r += '`';
  r += s;
  r += '`';
  return r;
}

}  // namespace

// Only strings and numbers show their content: a string is escaped for display inside double
// quotes, and numbers are wrapped in backticks. For example, 5 becomes "integer `5`". Lists and
// objects give only their kind.
std::string descrever_valor(const ValorJson& v) {
  const NoJson& no = v.no();
  switch (no.tipo) {
    case TipoJson::Nulo: return "null";
    case TipoJson::Booleano: return no.booleano ? "boolean `true`" : "boolean `false`";
    case TipoJson::Numero:
      switch (no.numero) {
        case TipoNumero::Natural: return "integer " + entre_crases(std::to_string(no.natural));
        case TipoNumero::Negativo: return "integer " + entre_crases(std::to_string(no.negativo));
        case TipoNumero::Real: return "floating point " + entre_crases(texto_de_real(no.real));
      }
      // A numeric kind outside the three cases leaves the switch and ends in the generic "value".
      break;
    case TipoJson::Texto: {
      std::string r = "string \"";
      escapar_para_exibicao(v.texto(), r);
      r += '"';
      return r;
    }
    case TipoJson::Lista: return "sequence";
    case TipoJson::Objeto: return "map";
  }
  return "value";
}

// Callers handle n == 0 themselves, because here it would yield a bare "one of ". With three names
// a, b and c, the loop gives "one of `a`, `b`, `c`".
std::string lista_de_nomes(const std::string_view* nomes, std::size_t n) {
  if (n == 1) return entre_crases(nomes[0]);
  if (n == 2) return entre_crases(nomes[0]) + " or " + entre_crases(nomes[1]);
  std::string r = "one of ";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) r += ", ";
    r += entre_crases(nomes[i]);
  }
  return r;
}

// Stores the message and position that erro() later formats, so callers can end with `return
// falhar(...)`.
bool LeitorTipado::falhar(std::string mensagem, std::size_t lidos) {
  mensagem_ = std::move(mensagem);
  lidos_ = lidos;
  return false;
}

// The position comes from lidos_ao_achar, so a list found where a string was expected points just
// before its '['.
bool LeitorTipado::tipo_invalido(const ValorJson& v, std::string_view esperado) {
  std::string m = "invalid type: ";
  m += descrever_valor(v);
  m += ", expected ";
  m += esperado;
  return falhar(std::move(m), lidos_ao_achar(v));
}

bool LeitorTipado::chave_desconhecida(const ValorJson& chave, const std::string_view* nomes,
                                      std::size_t n) {
  // Ignorar keeps reading. Recusar stops at the key's closing quote, and n == 0 picks the "no
  // fields" wording.
  switch (opcoes_.desconhecidas) {
    case ChavesDesconhecidas::Ignorar: return true;
    case ChavesDesconhecidas::Recusar: {
      std::string m = "unknown field " + entre_crases(chave.texto());
      m += n == 0 ? ", there are no fields" : ", expected " + lista_de_nomes(nomes, n);
      return falhar(std::move(m), chave.no().fim);
    }
    case ChavesDesconhecidas::Registrar: break;
  }
  // With no vector to fill or the limit reached, the path is dropped but reading still succeeds.
  if (registrados_ == nullptr || registrados_->size() >= opcoes_.limite_registrados) return true;
  std::string caminho;
  // Each segment is followed by '.', and the key comes last. For an unknown key "x" in element 2
  // of the list under key "a", the path is "a.2.x". Inside a present optional it is "a.?.x".
  for (const Segmento& s : caminho_) {
    switch (s.passo) {
      case Passo::Chave: caminho += s.chave; break;
      case Passo::Indice: caminho += std::to_string(s.indice); break;
      case Passo::Opcional: caminho += '?'; break;
    }
    caminho += '.';
  }
  caminho += chave.texto();
  registrados_->push_back(std::move(caminho));
  return true;
}

bool LeitorTipado::variante(const ValorJson& v, const std::string_view* nomes, std::size_t n,
                            std::size_t& saida) {
  // Linear search that takes the first matching name. Its index is the enum value, and a miss
  // fails at the string's last byte.
  auto achar = [&](const ValorJson& texto) {
    const std::string_view s = texto.texto();
    for (std::size_t i = 0; i < n; ++i) {
      if (nomes[i] == s) {
        saida = i;
        return true;
      }
    }
    std::string m = "unknown variant " + entre_crases(s);
    m += n == 0 ? ", there are no variants" : ", expected " + lista_de_nomes(nomes, n);
    return falhar(std::move(m), texto.no().fim);
  };
  switch (v.tipo()) {
    case TipoJson::Texto: return achar(v);
    case TipoJson::Objeto: {
      // {"name": null}: the externally tagged form of a unit variant.
      if (v.tamanho() == 0) return falhar("expected value", v.no().fim);
      // Only the first member names the variant. Its value must be null, and any further member
      // fails after that value.
      const ValorJson chave = *v.filhos().begin();
      if (!achar(chave)) return false;
      const ValorJson conteudo = chave.valor_do_membro();
      if (!conteudo.nulo()) return tipo_invalido(conteudo, "unit");
      if (v.tamanho() > 1) return falhar("expected value", conteudo.no().fim);
      return true;
    }
    // Numbers, booleans, null and lists are rejected one byte past their start.
    default: return falhar("expected value", v.no().inicio + std::size_t{1});
  }
}

// Pairs the configured error kind with the stored message and its position text from the document.
Erro LeitorTipado::erro() const {
  return Erro(opcoes_.tipo_erro, doc_.com_posicao(mensagem_, lidos_));
}

bool ler_valor(LeitorTipado& l, const ValorJson& v, std::string& saida) {
  if (v.tipo() != TipoJson::Texto) return l.tipo_invalido(v, "a string");
  saida.assign(v.texto());
  return true;
}

namespace {

bool ler_natural(LeitorTipado& l, const ValorJson& v, std::uint64_t maximo, std::string_view nome,
                 std::uint64_t& saida) {
  const NoJson& no = v.no();
  // Reals and non-numbers are type errors. Negatives and values above `maximo` are value errors at
  // the number's last byte. For example, 5000000000 read as u32 gives "invalid value: integer
  // `5000000000`, expected u32".
  if (no.tipo != TipoJson::Numero || no.numero == TipoNumero::Real) {
    return l.tipo_invalido(v, nome);
  }
  if (no.numero == TipoNumero::Negativo || no.natural > maximo) {
    std::string m = "invalid value: ";
    m += descrever_valor(v);
    m += ", expected ";
    m += nome;
    return l.falhar(std::move(m), no.fim);
  }
  saida = no.natural;
  return true;
}

}  // namespace

bool ler_valor(LeitorTipado& l, const ValorJson& v, std::uint64_t& saida) {
  return ler_natural(l, v, std::numeric_limits<std::uint64_t>::max(), "u64", saida);
}

bool ler_valor(LeitorTipado& l, const ValorJson& v, std::uint32_t& saida) {
  std::uint64_t n = 0;
  if (!ler_natural(l, v, std::numeric_limits<std::uint32_t>::max(), "u32", n)) return false;
  // The cast keeps every bit, since ler_natural already refused anything above the u32 maximum.
  saida = static_cast<std::uint32_t>(n);
  return true;
}

bool ler_valor(LeitorTipado& l, const ValorJson& v, bool& saida) {
  if (v.tipo() != TipoJson::Booleano) return l.tipo_invalido(v, "a boolean");
  saida = v.no().booleano;
  return true;
}

namespace detalhe {

// ("R", 1) gives "struct R with 1 element", and ("R", 3) gives "struct R with 3 elements".
std::string texto_de_elementos(std::string_view nome, std::size_t n) {
  std::string r = "struct ";
  r += nome;
  r += " with ";
  r += std::to_string(n);
  r += n == 1 ? " element" : " elements";
  return r;
}

bool campo_ausente(LeitorTipado& l, std::string_view nome, std::size_t lidos) {
  return l.falhar("missing field " + entre_crases(nome), lidos);
}

bool campo_repetido(LeitorTipado& l, std::string_view nome, std::size_t lidos) {
  return l.falhar("duplicate field " + entre_crases(nome), lidos);
}

bool comprimento_invalido(LeitorTipado& l, std::size_t achados, std::string_view registro,
                          std::size_t campos, std::size_t lidos) {
  // With one element found for a three-field record R, the message is "invalid length 1, expected
  // struct R with 3 elements".
  return l.falhar("invalid length " + std::to_string(achados) + ", expected " +
                      texto_de_elementos(registro, campos),
                  lidos);
}

bool elementos_a_mais(LeitorTipado& l, std::size_t lidos) {
  return l.falhar("trailing characters", lidos);
}

}  // namespace detalhe

}  // namespace lirno::json
