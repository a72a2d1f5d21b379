// A value or an error: every fallible function of the project returns one of these.
#pragma once

#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace lirno {

template <class E>
struct Falha {
  E erro;
};
template <class E>
Falha(E) -> Falha<E>;

// Holds either a T or an E. Reading the wrong side is a broken invariant and ends
// the process, since no exception may cross a module boundary.
template <class T, class E>
class [[nodiscard]] ResultadoDe {
 public:
  ResultadoDe(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}  // NOLINT
  ResultadoDe(E erro) : v_(std::in_place_index<1>, std::move(erro)) {}    // NOLINT
  template <class F>
  ResultadoDe(Falha<F> f) : v_(std::in_place_index<1>, E(std::move(f.erro))) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valor() & { return checar_valor(), std::get<0>(v_); }
  const T& valor() const& { return checar_valor(), std::get<0>(v_); }
  T&& valor() && { return checar_valor(), std::get<0>(std::move(v_)); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }
  T&& operator*() && { return std::move(*this).valor(); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }

  E& erro() & { return checar_erro(), std::get<1>(v_); }
  const E& erro() const& { return checar_erro(), std::get<1>(v_); }
  E&& erro() && { return checar_erro(), std::get<1>(std::move(v_)); }

 private:
  void checar_valor() const {
    if (v_.index() != 0) std::abort();
  }
  void checar_erro() const {
    if (v_.index() != 1) std::abort();
  }
  std::variant<T, E> v_;
};

// The void form: success carries nothing.
struct Nada {};

template <class E>
class [[nodiscard]] ResultadoDe<void, E> {
 public:
  ResultadoDe() = default;
  ResultadoDe(Nada) {}                                                  // NOLINT
  ResultadoDe(E erro) : v_(std::in_place_index<1>, std::move(erro)) {}  // NOLINT
  template <class F>
  ResultadoDe(Falha<F> f) : v_(std::in_place_index<1>, E(std::move(f.erro))) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  E& erro() & { return checar_erro(), std::get<1>(v_); }
  const E& erro() const& { return checar_erro(), std::get<1>(v_); }
  E&& erro() && { return checar_erro(), std::get<1>(std::move(v_)); }

 private:
  void checar_erro() const {
    if (v_.index() != 1) std::abort();
  }
  std::variant<Nada, E> v_;
};

}  // namespace lirno
