// Decimal numbers in names that this program writes (the pid and counters of temporary and
// staging names), read in one place for every layer.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace lirno {

// The whole text as a decimal number without sign that fits the type; none otherwise.
template <class T>
std::optional<T> numero_decimal(std::string_view texto) {
  T v{};
  if (texto.empty() || texto.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  if (erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
  return v;
}

}  // namespace lirno
