// The message box of the command-line flows: a modal dialog when a display is there, one
// line on standard error otherwise, so that a run without a display never blocks.
#pragma once

#include <memory>
#include <string_view>

namespace lirno::caixa_de_mensagem {

class CaixaDeMensagem {
 public:
  virtual ~CaixaDeMensagem() = default;
  // An information message with an OK button; returns once the user has closed it.
  virtual void informar(std::string_view titulo, std::string_view texto) = 0;
};

// Writes "<title>: <text>" as one line on standard error (line breaks become spaces).
class CaixaNoErroPadrao final : public CaixaDeMensagem {
 public:
  void informar(std::string_view titulo, std::string_view texto) override;
};

// The GTK dialog when the environment names a display (DISPLAY or WAYLAND_DISPLAY) and GTK
// can open it; standard error otherwise. GTK is started only when the first message comes,
// so that a flow that shows nothing never touches the display.
std::unique_ptr<CaixaDeMensagem> caixa_do_sistema();

}  // namespace lirno::caixa_de_mensagem
