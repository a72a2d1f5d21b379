// Writing described records: the description the reader walks (leitura.hpp) also gives the
// written document, so a field added to a record is one edit for both directions.
//
// Every field is written, in declaration order, whatever its presence rule: an absent
// optional as null, a set in its (ascending) order, a map by its keys in byte order, an
// enum by its name. The document goes to nlohmann's writer, which lays it out.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "nucleo/json/leitura.hpp"

namespace lirno::json {

using JsonOrdenado = nlohmann::ordered_json;

inline JsonOrdenado para_json(const std::string& v) { return v; }
inline JsonOrdenado para_json(std::uint64_t v) { return v; }
inline JsonOrdenado para_json(std::uint32_t v) { return v; }
inline JsonOrdenado para_json(bool v) { return v; }

template <RegistroDescrito R>
JsonOrdenado para_json(const R& registro);
template <EnumDescrito E>
JsonOrdenado para_json(E valor);
template <class T>
JsonOrdenado para_json(const std::optional<T>& valor);
template <class T>
JsonOrdenado para_json(const std::vector<T>& lista);
template <class T>
JsonOrdenado para_json(const std::set<T>& conjunto);
template <class T>
JsonOrdenado para_json(const std::map<std::string, T>& mapa);

template <EnumDescrito E>
JsonOrdenado para_json(E valor) {
  return std::string(ValoresEnum<E>::nomes[static_cast<std::size_t>(valor)]);
}

template <class T>
JsonOrdenado para_json(const std::optional<T>& valor) {
  if (!valor) return nullptr;
  return para_json(*valor);
}

template <class T>
JsonOrdenado para_json(const std::vector<T>& lista) {
  JsonOrdenado j = JsonOrdenado::array();
  for (const T& e : lista) j.push_back(para_json(e));
  return j;
}

template <class T>
JsonOrdenado para_json(const std::set<T>& conjunto) {
  JsonOrdenado j = JsonOrdenado::array();
  for (const T& e : conjunto) j.push_back(para_json(e));
  return j;
}

template <class T>
JsonOrdenado para_json(const std::map<std::string, T>& mapa) {
  JsonOrdenado j = JsonOrdenado::object();
  for (const auto& [chave, valor] : mapa) j[chave] = para_json(valor);
  return j;
}

template <RegistroDescrito R>
JsonOrdenado para_json(const R& registro) {
  JsonOrdenado j = JsonOrdenado::object();
  std::apply(
      [&](const auto&... campo) {
        ((j[std::string(campo.nome)] = para_json(registro.*(campo.membro))), ...);
      },
      DescricaoRegistro<R>::campos);
  return j;
}

}  // namespace lirno::json
