// Operating-system failures as the launcher reports them: the system's message and,
// when the failure has a Windows counterpart, " (os error N)" with that Windows code.
#pragma once

#include <cstdint>
#include <string>

#include "plataforma/resultado.hpp"

namespace lirno::plataforma {

struct ErroSo {
  // Windows error code, 0 when the failure has no Windows counterpart.
  std::uint32_t codigo_windows = 0;
  std::string mensagem;

  // "message (os error N)", or the bare message when there is no code.
  std::string texto() const;
};

template <class T>
using ResultadoSo = ResultadoDe<T, ErroSo>;

// The Windows code an errno corresponds to, or 0.
std::uint32_t codigo_windows_de_errno(int e);
// An ErroSo for the errno, with the system's message.
ErroSo erro_de_errno(int e);
// An ErroSo for a Windows code (used by fault injection), with a fitting message.
ErroSo erro_de_codigo_windows(std::uint32_t codigo);
// A failure described in words, with no code.
ErroSo erro_descrito(std::string mensagem);

}  // namespace lirno::plataforma
