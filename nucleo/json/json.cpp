// The strict JSON parser: one pass into a flat tree with exact messages and positions.
#include "nucleo/json/json.hpp"
#include "plataforma/hex.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace lirno::json {

namespace {

// Bytes that end the fast scan of a string: quote, backslash, controls and non-ASCII.
constexpr std::array<bool, 256> kParaNoTexto = [] {
  // The table is indexed by an unsigned byte. A true entry stops the fast loop for the slower
  // checks, so a run of printable ASCII costs one lookup per byte.
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
  return t;
}();

// Only the four whitespace bytes JSON allows count here; form feed and vertical tab are errors.
constexpr bool espaco(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
constexpr bool digito(unsigned char c) { return c >= '0' && c <= '9'; }

// Picks one to four bytes by range; for example, 0xE9 is below 0x800 and gives 0xC3 0xA9. The only
// caller passes code points that are at most 0x10FFFF and never a single surrogate.
void anexar_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

class AnalisadorJson {
 public:
  // The text is read as unsigned bytes so that table lookups and range tests work for bytes at or
  // above 0x80. The document keeps the view because its undecoded Texto nodes point into it.
  AnalisadorJson(std::string_view texto, DocumentoJson& doc)
      : p_(reinterpret_cast<const unsigned char*>(texto.data())), n_(texto.size()), doc_(doc) {
    doc_.texto_ = texto;
  }

  bool analisar() {
    // This is a guess of one node per eight bytes plus slack. The vector can still grow during
    // recursion, which is why nodes are always reached again by index and never through a kept
    // reference.
    doc_.nos_.reserve(n_ / 8 + 16);
    if (!valor(0)) return false;
    pular_espacos();
    // Only whitespace may follow the root value; "1 2" fails at the 2.
    if (i_ < n_) return falha_aqui("trailing characters");
    return true;
  }

  std::string_view mensagem() const { return mensagem_; }
  std::size_t lidos() const { return lidos_; }

 private:
  // An error after `lidos` bytes.
  bool falha(const char* m, std::size_t lidos) {
    // Callers return false as soon as this is called, so the recursion unwinds without a later
    // message replacing this one.
    mensagem_ = m;
    lidos_ = lidos;
    return false;
  }
  // An error about the byte at i_ (or the end of the text).
  bool falha_aqui(const char* m) { return falha(m, i_ < n_ ? i_ + 1 : n_); }

  void pular_espacos() {
    while (i_ < n_ && espaco(p_[i_])) ++i_;
  }

  std::uint32_t novo_no(TipoJson tipo) {
    doc_.nos_.emplace_back();
    NoJson& no = doc_.nos_.back();
    no.tipo = tipo;
    no.inicio = static_cast<std::uint32_t>(i_);
    return static_cast<std::uint32_t>(doc_.nos_.size() - 1);
  }
  // This runs after the value's last byte is consumed, so fim is one past that byte. proximo is
  // the index the next node will get, which is the first node outside this subtree; Iterador jumps
  // between siblings with it.
  void fechar_no(std::uint32_t k) {
    NoJson& no = doc_.nos_[k];
    no.fim = static_cast<std::uint32_t>(i_);
    no.proximo = static_cast<std::uint32_t>(doc_.nos_.size());
  }

  // profundidade counts the enclosing containers. The check runs before descending, so 127 levels
  // may nest and the 128th opening bracket fails at that bracket.
  bool valor(int profundidade) {
    pular_espacos();
    // Empty or all-whitespace input ends here, at the end of the text.
    if (i_ >= n_) return falha("EOF while parsing a value", n_);
    switch (p_[i_]) {
      case 'n': return literal("null", TipoJson::Nulo, false);
      case 't': return literal("true", TipoJson::Booleano, true);
      case 'f': return literal("false", TipoJson::Booleano, false);
      case '"': return texto();
      case '[':
        if (profundidade >= kProfundidadeMaxima) return falha_aqui("recursion limit exceeded");
        return lista(profundidade + 1);
      case '{':
        if (profundidade >= kProfundidadeMaxima) return falha_aqui("recursion limit exceeded");
        return objeto(profundidade + 1);
      default:
        // A number must start with a minus or a digit, so a leading plus or dot reports "expected
        // value".
        if (p_[i_] == '-' || digito(p_[i_])) return numero();
        return falha_aqui("expected value");
    }
  }

  // The node is created before the letters are checked. A mismatch fails the whole parse, so a
  // half-built node is never read. "tru" reports EOF, and "trux" reports "expected ident".
  bool literal(const char* palavra, TipoJson tipo, bool b) {
    const std::uint32_t k = novo_no(tipo);
    for (const char* c = palavra; *c; ++c) {
      if (i_ >= n_) return falha("EOF while parsing a value", n_);
      // The byte is consumed before it is compared, so the reported count includes the wrong byte.
      if (p_[i_++] != static_cast<unsigned char>(*c)) return falha("expected ident", i_);
    }
    doc_.nos_[k].booleano = b;
    fechar_no(k);
    return true;
  }

  bool lista(int profundidade) {
    const std::uint32_t k = novo_no(TipoJson::Lista);
    ++i_;
    pular_espacos();
    if (i_ >= n_) return falha("EOF while parsing a list", n_);
    std::uint32_t quantos = 0;
    if (p_[i_] != ']') {
      for (;;) {
        if (!valor(profundidade)) return false;
        ++quantos;
        pular_espacos();
        if (i_ >= n_) return falha("EOF while parsing a list", n_);
        if (p_[i_] == ']') break;
        if (p_[i_] != ',') return falha_aqui("expected `,` or `]`");
        ++i_;
        pular_espacos();
        // A comma directly before the bracket is refused, so "[1,]" fails at the bracket. If the
        // text ends after the comma, the next valor call reports EOF instead.
        if (i_ < n_ && p_[i_] == ']') return falha_aqui("trailing comma");
      }
    }
    ++i_;
    // This is only a count; children are reached through the proximo links.
    doc_.nos_[k].tamanho = quantos;
    fechar_no(k);
    return true;
  }

  bool objeto(int profundidade) {
    const std::uint32_t k = novo_no(TipoJson::Objeto);
    ++i_;
    pular_espacos();
    if (i_ >= n_) return falha("EOF while parsing an object", n_);
    std::uint32_t quantos = 0;
    if (p_[i_] != '}') {
      for (;;) {
        // Keys are parsed as ordinary Texto nodes placed just before their value. The member
        // iterator and valor_do_membro rely on that layout.
        if (p_[i_] != '"') return falha_aqui("key must be a string");
        if (!texto()) return false;
        pular_espacos();
        if (i_ >= n_) return falha("EOF while parsing an object", n_);
        if (p_[i_] != ':') return falha_aqui("expected `:`");
        ++i_;
        if (!valor(profundidade)) return false;
        ++quantos;
        pular_espacos();
        if (i_ >= n_) return falha("EOF while parsing an object", n_);
        if (p_[i_] == '}') break;
        if (p_[i_] != ',') return falha_aqui("expected `,` or `}`");
        ++i_;
        pular_espacos();
        // Unlike lists, an object that ends right after a comma reports EOF here rather than while
        // reading a key.
        if (i_ >= n_) return falha("EOF while parsing a value", n_);
        if (p_[i_] == '}') return falha_aqui("trailing comma");
      }
    }
    ++i_;
    doc_.nos_[k].tamanho = quantos;
    fechar_no(k);
    return true;
  }

  // Validates one UTF-8 sequence starting at i_ (a byte >= 0x80) and steps over it.
  bool sequencia_utf8() {
    // Only well-formed UTF-8 gets through: lead bytes C2..DF, E0..EF and F0..F4. The first
    // continuation byte's range is narrowed for E0 and F0 (no overlong forms), ED (no surrogates)
    // and F4 (nothing above U+10FFFF).
    const unsigned char c = p_[i_];
    std::size_t extra = 0;
    unsigned char menor = 0x80, maior = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) menor = 0xA0;
      if (c == 0xED) maior = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) menor = 0x90;
      if (c == 0xF4) maior = 0x8F;
    } else {
      // C0, C1, F5..FF and a stray continuation byte (80..BF) all fail here.
      return falha_aqui("invalid unicode code point");
    }
    ++i_;
    for (std::size_t j = 0; j < extra; ++j) {
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      const unsigned char d = p_[i_];
      if (d < menor || d > maior) return falha_aqui("invalid unicode code point");
      // After the first continuation byte, each later byte only needs the general 80..BF range.
      menor = 0x80;
      maior = 0xBF;
      ++i_;
    }
    return true;
  }

  // Digits are added most significant first, so "00e9" gives 0xE9.
  bool quatro_hex(std::uint32_t& cp) {
    cp = 0;
    for (int j = 0; j < 4; ++j) {
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      const int h = valor_hex(static_cast<char>(p_[i_++]));
      if (h < 0) return falha("invalid escape", i_);
      cp = cp * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  }

  // After a backslash (i_ at the escape letter): appends the decoded character.
  bool escape(std::string& saida) {
    if (i_ >= n_) return falha("EOF while parsing a string", n_);
    const unsigned char c = p_[i_++];
    switch (c) {
      case '"': saida.push_back('"'); return true;
      case '\\': saida.push_back('\\'); return true;
      case '/': saida.push_back('/'); return true;
      case 'b': saida.push_back('\b'); return true;
      case 'f': saida.push_back('\f'); return true;
      case 'n': saida.push_back('\n'); return true;
      case 'r': saida.push_back('\r'); return true;
      case 't': saida.push_back('\t'); return true;
      case 'u': break;
      default: return falha("invalid escape", i_);
    }
    std::uint32_t cp = 0;
    if (!quatro_hex(cp)) return false;
    // A low surrogate with no high surrogate before it is refused.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return falha("lone leading surrogate in hex escape", i_);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      if (p_[i_] != '\\') return falha("unexpected end of hex escape", i_);
      ++i_;
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      if (p_[i_] != 'u') return falha("unexpected end of hex escape", i_);
      ++i_;
      std::uint32_t baixo = 0;
      if (!quatro_hex(baixo)) return false;
      if (baixo < 0xDC00 || baixo > 0xDFFF)
        return falha("lone leading surrogate in hex escape", i_);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
    }
    anexar_utf8(saida, cp);
    return true;
  }

  // In the usual case the node points into the input. Only a string that contains an escape is
  // copied into the document's decodificados_ buffer.
  bool texto() {
    const std::uint32_t k = novo_no(TipoJson::Texto);
    ++i_;
    const std::size_t comeco = i_;
    // Fast path: the text is used in place unless it holds an escape.
    for (;;) {
      while (i_ < n_ && !kParaNoTexto[p_[i_]]) ++i_;
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      const unsigned char c = p_[i_];
      if (c == '"') {
        NoJson& no = doc_.nos_[k];
        // Nothing is copied here: texto is the input offset just after the opening quote, and
        // tamanho is the byte length up to the closing quote.
        no.texto = static_cast<std::uint32_t>(comeco);
        no.tamanho = static_cast<std::uint32_t>(i_ - comeco);
        ++i_;
        fechar_no(k);
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) {
        ++i_;
        return falha("control character (\\u0000-\\u001F) found while parsing a string", i_);
      }
      // Non-ASCII bytes are validated as UTF-8 and kept in place, then the fast scan resumes after
      // the sequence.
      if (!sequencia_utf8()) return false;
    }
    std::string& saida = doc_.decodificados_;
    // The buffer is shared by every decoded string of the document, laid end to end, so this
    // string begins where the previous one ended.
    const std::size_t destino = saida.size();
    // The part already scanned before the first backslash is copied first, then decoding continues
    // in the buffer.
    saida.append(reinterpret_cast<const char*>(p_ + comeco), i_ - comeco);
    for (;;) {
      const std::size_t de = i_;
      while (i_ < n_ && !kParaNoTexto[p_[i_]]) ++i_;
      saida.append(reinterpret_cast<const char*>(p_ + de), i_ - de);
      if (i_ >= n_) return falha("EOF while parsing a string", n_);
      const unsigned char c = p_[i_];
      if (c == '"') break;
      if (c == '\\') {
        ++i_;
        if (!escape(saida)) return false;
      } else if (c < 0x20) {
        ++i_;
        return falha("control character (\\u0000-\\u001F) found while parsing a string", i_);
      } else {
        const std::size_t seq = i_;
        if (!sequencia_utf8()) return false;
        saida.append(reinterpret_cast<const char*>(p_ + seq), i_ - seq);
      }
    }
    ++i_;
    // Offsets into the shared buffer are 32-bit, so the buffer must not grow past that range.
    if (saida.size() > std::numeric_limits<std::uint32_t>::max()) {
      return falha("documento grande demais", i_);
    }
    NoJson& no = doc_.nos_[k];
    no.decodificado = true;
    no.texto = static_cast<std::uint32_t>(destino);
    no.tamanho = static_cast<std::uint32_t>(saida.size() - destino);
    fechar_no(k);
    return true;
  }

  // This checks the JSON number grammar while building the integer value. The text is parsed again
  // as a double only when it is not a plain integer that fits.
  bool numero() {
    const std::uint32_t k = novo_no(TipoJson::Numero);
    const std::size_t comeco = i_;
    const bool negativo = p_[i_] == '-';
    if (negativo) {
      ++i_;
      if (i_ >= n_) return falha("EOF while parsing a value", n_);
      if (!digito(p_[i_])) return falha("invalid number", ++i_);
    }
    std::uint64_t inteiro = 0;
    bool transbordou = false;
    if (p_[i_] == '0') {
      ++i_;
      // A leading zero may not be followed by another digit, so "01" fails at the 1.
      if (i_ < n_ && digito(p_[i_])) return falha_aqui("invalid number");
    } else {
      while (i_ < n_ && digito(p_[i_])) {
        const auto d = static_cast<std::uint64_t>(p_[i_] - '0');
        // inteiro * 10 + d fits in u64 only while inteiro <= (max - d) / 10. After an overflow the
        // digits are still consumed but the value stops growing, and the number becomes Real.
        if (!transbordou && inteiro > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
          transbordou = true;
        }
        if (!transbordou) inteiro = inteiro * 10 + d;
        ++i_;
      }
    }
    bool real = transbordou;
    if (i_ < n_ && p_[i_] == '.') {
      real = true;
      ++i_;
      if (i_ >= n_) return falha("EOF while parsing a value", n_);
      if (!digito(p_[i_])) return falha_aqui("invalid number");
      while (i_ < n_ && digito(p_[i_])) ++i_;
    }
    if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
      real = true;
      ++i_;
      if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) ++i_;
      if (i_ >= n_) return falha("EOF while parsing a value", n_);
      if (!digito(p_[i_])) return falha("invalid number", ++i_);
      while (i_ < n_ && digito(p_[i_])) ++i_;
    }
    NoJson& no = doc_.nos_[k];
    if (!real) {
      if (!negativo) {
        no.numero = TipoNumero::Natural;
        no.natural = inteiro;
        fechar_no(k);
        return true;
      }
      // -0 and values below the i64 range are floating point, as serde_json reads them.
      if (inteiro != 0 &&
          inteiro <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        no.numero = TipoNumero::Negativo;
        // 0 - inteiro wraps modulo 2^64, and the cast turns that into the negative value,
        // including the i64 minimum.
        no.negativo = static_cast<std::int64_t>(0 - inteiro);
        fechar_no(k);
        return true;
      }
    }
    double d = 0;
    // Only overflow fails here; underflow turns into a signed zero inside ler_real.
    if (!ler_real(comeco, i_, d)) return falha("number out of range", i_);
    no.numero = TipoNumero::Real;
    no.real = d;
    fechar_no(k);
    return true;
  }

  // Converts the span (already validated); fails only when the value is too large.
  bool ler_real(std::size_t de, std::size_t ate, double& saida) const {
    const char* a = reinterpret_cast<const char*>(p_ + de);
    const char* b = reinterpret_cast<const char*>(p_ + ate);
    const auto r = std::from_chars(a, b, saida, std::chars_format::general);
    if (r.ec == std::errc()) return true;
    // Out of range: tell overflow from underflow by the decimal magnitude.
    const bool negativo = *a == '-';
    const char* c = negativo ? a + 1 : a;
    long long magnitude = 0;
    bool achou = false;
    long long antes_do_ponto = 0;
    const char* q = c;
    for (; q < b && digito(static_cast<unsigned char>(*q)); ++q) {
      if (!achou && *q != '0') {
        achou = true;
        magnitude = 0;
      }
      if (achou) ++antes_do_ponto;
    }
    // Before the point, the place is the number of significant digits minus one, so "123" gives 2.
    if (achou) magnitude = antes_do_ponto - 1;
    if (q < b && *q == '.') {
      ++q;
      long long k = 0;
      for (; q < b && digito(static_cast<unsigned char>(*q)); ++q) {
        ++k;
        if (!achou && *q != '0') {
          achou = true;
          // In the fraction the place is negative, so "0.005" gives -3.
          magnitude = -k;
        }
      }
    }
    long long expoente = 0;
    if (q < b && (*q == 'e' || *q == 'E')) {
      ++q;
      bool menos = false;
      if (*q == '+' || *q == '-') menos = *q++ == '-';
      for (; q < b; ++q) {
        // The exponent stops growing past a billion so that a huge written exponent cannot
        // overflow long long; its sign still counts.
        if (expoente < 1000000000) expoente = expoente * 10 + (*q - '0');
      }
      if (menos) expoente = -expoente;
    }
    // "1e400" gives 0 + 400 > 0 and fails. "1e-400" gives -400 and becomes zero with the input's
    // sign.
    if (achou && magnitude + expoente > 0) return false;
    saida = negativo ? -0.0 : 0.0;
    return true;
  }

  const unsigned char* p_;
  std::size_t n_;
  std::size_t i_ = 0;
  DocumentoJson& doc_;
  std::string mensagem_;
  std::size_t lidos_ = 0;
};

Posicao DocumentoJson::posicao(std::size_t lidos) const {
  // Newlines are counted in the first `lidos` bytes, and the column is the number of bytes since
  // the last one. An error on a line's first byte counts that byte and reports column 1.
  const std::string_view lido = texto_.substr(0, lidos);
  Posicao p;
  std::size_t inicio_da_linha = 0;
  for (std::size_t q = lido.find('\n'); q != std::string_view::npos; q = lido.find('\n', q + 1)) {
    ++p.linha;
    inicio_da_linha = q + 1;
  }
  p.coluna = lido.size() - inicio_da_linha;
  return p;
}

std::string DocumentoJson::com_posicao(std::string_view mensagem, std::size_t lidos) const {
  const Posicao p = posicao(lidos);
  std::string s(mensagem);
  s += " at line ";
  s += std::to_string(p.linha);
  s += " column ";
  s += std::to_string(p.coluna);
  return s;
}

Resultado<DocumentoJson> analisar_json(std::string_view texto, TipoErro tipo) {
  DocumentoJson doc;
  // Node offsets are 32-bit, so a text this large is refused before any parsing.
  if (texto.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return Erro(tipo, "documento grande demais");
  }
  AnalisadorJson a(texto, doc);
  // The position suffix is worked out from the document, whose texto_ the parser's constructor has
  // already set.
  if (!a.analisar()) return Erro(tipo, doc.com_posicao(a.mensagem(), a.lidos()));
  return doc;
}

std::optional<ValorJson> ValorJson::membro(std::string_view chave) const {
  if (tipo() != TipoJson::Objeto) return std::nullopt;
  std::optional<ValorJson> achado;
  // The loop keeps going after a match, so with repeated keys the last member wins.
  for (ValorJson k : filhos()) {
    if (k.texto() == chave) achado = k.valor_do_membro();
  }
  return achado;
}

std::string texto_de_real(double valor) {
  // NaN is the only value that is not equal to itself.
  if (valor != valor) return "NaN";
  if (valor == std::numeric_limits<double>::infinity()) return "inf";
  if (valor == -std::numeric_limits<double>::infinity()) return "-inf";
  // The shortest digits that read back exactly, then laid out without an exponent
  // (zeros fill up to the decimal point, as Rust's float Display does).
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back exactly; for example,
  // 1234.5 becomes "1.2345e+03".
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific);
  const std::string_view cientifico(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = cientifico.find('e');
  std::string_view mantissa = cientifico.substr(0, e);
  std::string s;
  if (!mantissa.empty() && mantissa[0] == '-') {
    s += '-';
    mantissa.remove_prefix(1);
  }
  std::string digitos;
  for (char c : mantissa) {
    if (c != '.') digitos += c;
  }
  int expoente = 0;
  // The '+' after 'e' is skipped because from_chars for integers does not accept a leading plus.
  std::from_chars(cientifico.data() + e + 1 + (cientifico[e + 1] == '+' ? 1 : 0),
                  cientifico.data() + cientifico.size(), expoente);
  if (expoente >= 0) {
    // An exponent k means k + 1 integer digits. 1e2 has digits "1" and three integer places,
    // giving "100.0"; 1234.5 gives "1234.5".
    const auto inteiros = static_cast<std::size_t>(expoente) + 1;
    if (digitos.size() <= inteiros) {
      s += digitos;
      s.append(inteiros - digitos.size(), '0');
      s += ".0";
    } else {
      s.append(digitos, 0, inteiros);
      s += '.';
      s.append(digitos, inteiros);
    }
  } else {
    // For a negative exponent, 0.05 is "5e-02", so "0." plus one zero plus "5" gives "0.05".
    s += "0.";
    s.append(static_cast<std::size_t>(-expoente - 1), '0');
    s += digitos;
  }
  return s;
}

}  // namespace lirno::json
