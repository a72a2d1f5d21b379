// Typed reading of a parsed JSON document into records, with serde-like messages.
//
// Declaring a record R (a default-constructible struct whose default member initializers
// are the defaults of its "default" fields):
//
//   template <> struct DescricaoRegistro<R> {
//     static constexpr std::string_view nome = "R";      // "struct R" in messages
//     static constexpr auto campos = std::tuple{
//         obrigatorio("a", &R::a),   // absent key: "missing field `a`"; null refused
//         padrao("b", &R::b),        // absent key: R{}.b; null refused
//         opcional("c", &R::c),      // std::optional member: absent key or null -> none
//     };
//   };
//
// Field types: std::string, std::uint32_t, std::uint64_t, bool, std::vector<X>,
// std::set<X>, std::map<std::string, X> (a repeated key keeps its later value),
// std::optional<X>, declared records, and enums declared with ValoresEnum (values
// 0..K-1 in declaration order, read from their JSON names).
//
// A record is read from a JSON object (keys matched exactly; a repeated known key fails
// with "duplicate field"; unknown keys recorded, ignored or refused as OpcoesLeitura says;
// absent fields settled in declaration order when the object ends) or from a JSON array
// of its field values in declaration order.
//
// Key paths of skipped keys: segments joined by "."; an object field or map entry adds
// its key, a list element or an element of a record written as an array adds its
// zero-based index, a present non-null optional adds "?".
//
// Positions follow json.hpp: a scalar value's errors point at its last byte, a container
// found where something else was expected points just before its opening bracket,
// "missing field" and "invalid length" point at the record's closing bracket,
// "duplicate field" and "unknown field" at the key's closing quote, surplus array
// elements ("trailing characters") at their first byte.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "nucleo/base/erro.hpp"
#include "nucleo/json/json.hpp"

namespace lirno::json {

enum class ChavesDesconhecidas : std::uint8_t {
  Registrar,  // record the key path and skip the value
  Ignorar,    // skip silently
  Recusar,    // fail with "unknown field `{}`, expected ..."
};

struct OpcoesLeitura {
  ChavesDesconhecidas desconhecidas = ChavesDesconhecidas::Registrar;
  TipoErro tipo_erro = TipoErro::CatalogoInvalido;
  // Paths recorded beyond this many are dropped.
  std::size_t limite_registrados = std::numeric_limits<std::size_t>::max();
};

enum class Presenca : std::uint8_t { Obrigatorio, Padrao, Opcional };

template <class R, class M>
struct Campo {
  std::string_view nome;
  M R::*membro;
  Presenca presenca;
};

template <class R, class M>
constexpr Campo<R, M> obrigatorio(std::string_view nome, M R::*membro) {
  return {nome, membro, Presenca::Obrigatorio};
}
template <class R, class M>
constexpr Campo<R, M> padrao(std::string_view nome, M R::*membro) {
  return {nome, membro, Presenca::Padrao};
}
template <class R, class M>
constexpr Campo<R, std::optional<M>> opcional(std::string_view nome, std::optional<M> R::*membro) {
  return {nome, membro, Presenca::Opcional};
}

template <class R>
struct DescricaoRegistro;  // specialize per record (see above)

template <class E>
struct ValoresEnum;  // specialize: static constexpr std::array<std::string_view, K> nomes

// The reading's working state: document, path, recorded keys and the first failure.
class LeitorTipado {
 public:
  LeitorTipado(const DocumentoJson& doc, const OpcoesLeitura& opcoes,
               std::vector<std::string>* registrados)
      : doc_(doc), opcoes_(opcoes), registrados_(registrados) {}

  const DocumentoJson& documento() const { return doc_; }
  const OpcoesLeitura& opcoes() const { return opcoes_; }

  // Records the first failure (after `lidos` bytes of the text); always false.
  bool falhar(std::string mensagem, std::size_t lidos);
  // "invalid type: {found}, expected {esperado}".
  bool tipo_invalido(const ValorJson& v, std::string_view esperado);
  // "unknown field `k`, expected ..." or the recorded path, by the options.
  bool chave_desconhecida(const ValorJson& chave, const std::string_view* nomes, std::size_t n);
  bool variante(const ValorJson& v, const std::string_view* nomes, std::size_t n,
                std::size_t& saida);

  void entrar_chave(std::string_view chave) { caminho_.push_back({chave, 0, Passo::Chave}); }
  void entrar_indice(std::size_t i) { caminho_.push_back({{}, i, Passo::Indice}); }
  void entrar_opcional() { caminho_.push_back({{}, 0, Passo::Opcional}); }
  void sair() { caminho_.pop_back(); }

  // The failure as an Erro of the configured kind, message with its position suffix.
  Erro erro() const;

 private:
  enum class Passo : std::uint8_t { Chave, Indice, Opcional };
  struct Segmento {
    std::string_view chave;
    std::size_t indice;
    Passo passo;
  };
  const DocumentoJson& doc_;
  OpcoesLeitura opcoes_;
  std::vector<std::string>* registrados_;
  std::vector<Segmento> caminho_;
  std::string mensagem_;
  std::size_t lidos_ = 0;
};

// What serde calls the unexpected value: string "x", integer `5`, floating point `1.0`,
// boolean `true`, null, sequence, map.
std::string descrever_valor(const ValorJson& v);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string lista_de_nomes(const std::string_view* nomes, std::size_t n);

// ---- value readers ----

bool ler_valor(LeitorTipado& l, const ValorJson& v, std::string& saida);
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::uint64_t& saida);
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::uint32_t& saida);
bool ler_valor(LeitorTipado& l, const ValorJson& v, bool& saida);

template <class T>
concept RegistroDescrito = requires {
  DescricaoRegistro<T>::campos;
};
template <class T>
concept EnumDescrito = std::is_enum_v<T> && requires {
  ValoresEnum<T>::nomes;
};

template <RegistroDescrito R>
bool ler_valor(LeitorTipado& l, const ValorJson& v, R& saida);
template <EnumDescrito E>
bool ler_valor(LeitorTipado& l, const ValorJson& v, E& saida);
template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::optional<T>& saida);
template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::vector<T>& saida);
template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::set<T>& saida);
template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::map<std::string, T>& saida);

template <EnumDescrito E>
bool ler_valor(LeitorTipado& l, const ValorJson& v, E& saida) {
  constexpr auto& nomes = ValoresEnum<E>::nomes;
  std::size_t i = 0;
  if (!l.variante(v, nomes.data(), nomes.size(), i)) return false;
  saida = static_cast<E>(i);
  return true;
}

template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::optional<T>& saida) {
  if (v.nulo()) {
    saida.reset();
    return true;
  }
  l.entrar_opcional();
  const bool ok = ler_valor(l, v, saida.emplace());
  l.sair();
  return ok;
}

template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::vector<T>& saida) {
  if (v.tipo() != TipoJson::Lista) return l.tipo_invalido(v, "a sequence");
  saida.clear();
  saida.reserve(v.tamanho());
  std::size_t i = 0;
  for (ValorJson e : v.filhos()) {
    l.entrar_indice(i++);
    const bool ok = ler_valor(l, e, saida.emplace_back());
    l.sair();
    if (!ok) return false;
  }
  return true;
}

template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::set<T>& saida) {
  if (v.tipo() != TipoJson::Lista) return l.tipo_invalido(v, "a sequence");
  saida.clear();
  std::size_t i = 0;
  for (ValorJson e : v.filhos()) {
    T item{};
    l.entrar_indice(i++);
    const bool ok = ler_valor(l, e, item);
    l.sair();
    if (!ok) return false;
    saida.insert(std::move(item));
  }
  return true;
}

template <class T>
bool ler_valor(LeitorTipado& l, const ValorJson& v, std::map<std::string, T>& saida) {
  if (v.tipo() != TipoJson::Objeto) return l.tipo_invalido(v, "a map");
  saida.clear();
  for (ValorJson k : v.filhos()) {
    const std::string_view chave = k.texto();
    T item{};
    l.entrar_chave(chave);
    const bool ok = ler_valor(l, k.valor_do_membro(), item);
    l.sair();
    if (!ok) return false;
    saida.insert_or_assign(std::string(chave), std::move(item));
  }
  return true;
}

namespace detalhe {

template <class R>
constexpr std::size_t kQuantidadeDeCampos =
    std::tuple_size_v<std::remove_cvref_t<decltype(DescricaoRegistro<R>::campos)>>;

template <class R, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> nomes_de(std::index_sequence<I...>) {
  return {std::get<I>(DescricaoRegistro<R>::campos).nome...};
}
template <class R>
inline constexpr auto kNomes = nomes_de<R>(std::make_index_sequence<kQuantidadeDeCampos<R>>{});

template <class R, std::size_t... I>
constexpr std::array<Presenca, sizeof...(I)> presencas_de(std::index_sequence<I...>) {
  return {std::get<I>(DescricaoRegistro<R>::campos).presenca...};
}
template <class R>
inline constexpr auto kPresencas =
    presencas_de<R>(std::make_index_sequence<kQuantidadeDeCampos<R>>{});

// Reads field `indice` of `saida` from `v`.
template <class R, std::size_t... I>
bool ler_campo(LeitorTipado& l, std::size_t indice, const ValorJson& v, R& saida,
               std::index_sequence<I...>) {
  bool ok = false;
  ((indice == I
        ? (ok = ler_valor(l, v, saida.*(std::get<I>(DescricaoRegistro<R>::campos).membro)), true)
        : false) ||
   ...);
  return ok;
}

std::string texto_de_elementos(std::string_view nome, std::size_t n);
bool campo_ausente(LeitorTipado& l, std::string_view nome, std::size_t lidos);
bool campo_repetido(LeitorTipado& l, std::string_view nome, std::size_t lidos);
bool comprimento_invalido(LeitorTipado& l, std::size_t achados, std::string_view registro,
                          std::size_t campos, std::size_t lidos);
bool elementos_a_mais(LeitorTipado& l, std::size_t lidos);

}  // namespace detalhe

template <RegistroDescrito R>
bool ler_valor(LeitorTipado& l, const ValorJson& v, R& saida) {
  constexpr std::size_t N = detalhe::kQuantidadeDeCampos<R>;
  static_assert(N <= 64, "presence is tracked in 64 bits");
  constexpr auto& nomes = detalhe::kNomes<R>;
  constexpr auto& presencas = detalhe::kPresencas<R>;
  using Indices = std::make_index_sequence<N>;

  if (v.tipo() == TipoJson::Objeto) {
    std::uint64_t vistos = 0;
    for (ValorJson chave : v.filhos()) {
      const std::string_view k = chave.texto();
      std::size_t i = 0;
      while (i < N && nomes[i] != k) ++i;
      if (i == N) {
        if (!l.chave_desconhecida(chave, nomes.data(), N)) return false;
        continue;
      }
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (vistos & bit) return detalhe::campo_repetido(l, nomes[i], chave.no().fim);
      vistos |= bit;
      l.entrar_chave(k);
      const bool ok = detalhe::ler_campo(l, i, chave.valor_do_membro(), saida, Indices{});
      l.sair();
      if (!ok) return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!(vistos & (std::uint64_t{1} << i)) && presencas[i] == Presenca::Obrigatorio) {
        return detalhe::campo_ausente(l, nomes[i], v.no().fim);
      }
    }
    return true;
  }
  if (v.tipo() == TipoJson::Lista) {
    auto faixa = v.filhos();
    auto it = faixa.begin();
    std::size_t achados = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (!(it != faixa.end())) {
        if (presencas[i] == Presenca::Obrigatorio) {
          return detalhe::comprimento_invalido(l, achados, DescricaoRegistro<R>::nome, N,
                                               v.no().fim);
        }
        continue;
      }
      l.entrar_indice(i);
      const bool ok = detalhe::ler_campo(l, i, *it, saida, Indices{});
      l.sair();
      if (!ok) return false;
      ++it;
      ++achados;
    }
    if (it != faixa.end()) return detalhe::elementos_a_mais(l, (*it).no().inicio + std::size_t{1});
    return true;
  }
  return l.tipo_invalido(v, std::string("struct ").append(DescricaoRegistro<R>::nome));
}

// Reads a whole parsed document as T. Unknown keys' paths go to `registrados` when
// the options say Registrar (up to limite_registrados).
template <class T>
Resultado<T> ler_tipado(const DocumentoJson& doc, const OpcoesLeitura& opcoes,
                        std::vector<std::string>* registrados = nullptr) {
  LeitorTipado l(doc, opcoes, registrados);
  T valor{};
  if (!ler_valor(l, doc.raiz(), valor)) return l.erro();
  return valor;
}

// Parses `texto` and reads it as T: syntax first, then the typed reading.
template <class T>
Resultado<T> ler_json(std::string_view texto, const OpcoesLeitura& opcoes,
                      std::vector<std::string>* registrados = nullptr) {
  auto doc = analisar_json(texto, opcoes.tipo_erro);
  if (!doc.ok()) return std::move(doc).erro();
  return ler_tipado<T>(*doc, opcoes, registrados);
}

}  // namespace lirno::json
