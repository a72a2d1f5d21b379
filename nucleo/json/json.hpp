// Strict JSON reader (RFC 8259). One parse builds a flat tree in which every object keeps
// every member in document order (repeated keys included) and every value its byte span,
// so a later typed reading can report positions and see repeated keys.
//
// Positions: "line {} column {}" counts lines from 1 and, within a line, the bytes read so
// far. An error about a byte (syntax) points at that byte; an error about a value read
// whole points at its last byte (strings at the closing quote, containers at the closing
// bracket), and a container found where a scalar was expected points just before its
// opening bracket. The column is a byte count, not a character count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::json {

enum class TipoJson : std::uint8_t { Nulo, Booleano, Numero, Texto, Lista, Objeto };
// How a number was written: non-negative integer fitting u64, negative integer fitting
// i64, or anything else (fraction, exponent, -0, out of integer range).
enum class TipoNumero : std::uint8_t { Natural, Negativo, Real };

// Arrays and objects may nest at most this many levels, the outermost included.
inline constexpr int kProfundidadeMaxima = 127;

// One value of the tree. Children follow their parent (pre-order); in an object each
// member is a key node (Texto) followed by its value's nodes.
struct NoJson {
  TipoJson tipo = TipoJson::Nulo;
  TipoNumero numero = TipoNumero::Natural;
  bool booleano = false;
  bool decodificado = false;  // Texto: the text lives in the document's own buffer
  std::uint32_t inicio = 0;   // first byte in the text
  std::uint32_t fim = 0;      // one past the last byte
  std::uint32_t proximo = 0;  // index of the first node after this value's subtree
  std::uint32_t tamanho = 0;  // Lista: elements; Objeto: members; Texto: decoded length
  union {
    std::uint64_t natural;
    std::int64_t negativo;
    double real;
    std::uint32_t texto;  // Texto: offset of the decoded text (input or own buffer)
  };
  NoJson() : natural(0) {}
};

struct Posicao {
  std::size_t linha = 1;
  std::size_t coluna = 0;
};

class ValorJson;

// The parsed document. It refers to the text it was parsed from: keep that text alive
// (and unchanged) as long as the document is used.
class DocumentoJson {
 public:
  std::string_view texto() const { return texto_; }
  ValorJson raiz() const;
  const NoJson& no(std::uint32_t indice) const { return nos_[indice]; }
  std::size_t quantidade_de_nos() const { return nos_.size(); }
  // The decoded text of a Texto node (escapes resolved).
  std::string_view texto_de(const NoJson& no) const {
    const char* base = no.decodificado ? decodificados_.data() : texto_.data();
    return {base + no.texto, no.tamanho};
  }
  // Line and column after `lidos` bytes of the text have been read.
  Posicao posicao(std::size_t lidos) const;
  // "{mensagem} at line {} column {}" for a position after `lidos` bytes.
  std::string com_posicao(std::string_view mensagem, std::size_t lidos) const;

 private:
  friend class AnalisadorJson;
  std::string_view texto_;
  std::vector<NoJson> nos_;
  std::string decodificados_;
};

// Parses one whole document. Failure: an Erro of kind `tipo` whose text is the reader's
// message with its position suffix ("expected value at line 1 column 1", ...).
Resultado<DocumentoJson> analisar_json(std::string_view texto,
                                       TipoErro tipo = TipoErro::CatalogoInvalido);

// A light view of one value of a document (the document must outlive it).
class ValorJson {
 public:
  ValorJson(const DocumentoJson& doc, std::uint32_t indice) : doc_(&doc), indice_(indice) {}

  const DocumentoJson& documento() const { return *doc_; }
  std::uint32_t indice() const { return indice_; }
  const NoJson& no() const { return doc_->no(indice_); }
  TipoJson tipo() const { return no().tipo; }
  bool nulo() const { return tipo() == TipoJson::Nulo; }
  // Texto only.
  std::string_view texto() const { return doc_->texto_de(no()); }
  // Lista: elements; Objeto: members (repeated keys counted each time).
  std::uint32_t tamanho() const { return no().tamanho; }

  // Iteration over a Lista's elements or an Objeto's members, in document order.
  class Iterador {
   public:
    Iterador(const DocumentoJson* d, std::uint32_t i, bool membros) : d_(d), i_(i), m_(membros) {}
    bool operator!=(const Iterador& o) const { return i_ != o.i_; }
    Iterador& operator++() {
      i_ = m_ ? d_->no(i_ + 1).proximo : d_->no(i_).proximo;
      return *this;
    }
    // For a Lista: the element. For an Objeto: the member's key (use valor_do_membro).
    ValorJson operator*() const { return {*d_, i_}; }

   private:
    const DocumentoJson* d_;
    std::uint32_t i_;
    bool m_;
  };
  struct Faixa {
    Iterador b, e;
    Iterador begin() const { return b; }
    Iterador end() const { return e; }
  };
  Faixa filhos() const {
    const bool membros = tipo() == TipoJson::Objeto;
    return {{doc_, indice_ + 1, membros}, {doc_, no().proximo, membros}};
  }
  // Given a member's key (from filhos() of an object), its value.
  ValorJson valor_do_membro() const { return {*doc_, indice_ + 1}; }

  // The value of the LAST member named `chave`, as a generic value with repeated keys
  // collapsed would hold it; nothing when absent or when this is not an object.
  std::optional<ValorJson> membro(std::string_view chave) const;

 private:
  const DocumentoJson* doc_;
  std::uint32_t indice_;
};

inline ValorJson DocumentoJson::raiz() const { return {*this, 0}; }

// How serde-like readers write a floating-point number: the shortest form that reads
// back exactly, never with an exponent, and always with a decimal point (1e2 -> "100.0").
std::string texto_de_real(double valor);

}  // namespace lirno::json
