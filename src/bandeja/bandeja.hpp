// The tray icon over ayatana-appindicator: a StatusNotifier item with our menu. The
// library keeps no tooltip and reports no left click, so the tooltip text lives here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/bandeja/menu.hpp"

namespace lirno::bandeja {

// Whether a StatusNotifier host is registered on the session bus; without one no tray icon
// can be shown (a fallback icon of the old kind is never used).
bool ha_hospedeiro_de_bandeja();

class Bandeja {
 public:
  using AoEscolher = std::function<void(const std::string& id)>;
  // Main thread. Nothing when the tray could not be built: no host on the session bus, or
  // a watcher that refused the item or did not answer within 5 s. It turns the main context
  // while it waits for that answer.
  static std::unique_ptr<Bandeja> criar(const std::vector<ItemMenu>& itens, AoEscolher ao_escolher,
                                        const std::optional<std::filesystem::path>& icone);
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  // Replaces the whole menu; items are never changed in place.
  void definir_menu(const std::vector<ItemMenu>& itens);
  void definir_dica(std::string dica);
  const std::string& dica() const { return dica_; }
  const std::vector<ItemMenu>& itens() const { return itens_; }
  // Chooses an item as a click would (tests, and the middle click's target).
  void escolher(const std::string& id) const;

 private:
  Bandeja() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  AoEscolher ao_escolher_;
  std::vector<ItemMenu> itens_;
  std::string dica_{kDicaPadrao};
};

// A desktop notification with the service's default look; a failure is dropped. Main thread.
void notificar(const std::string& titulo, const std::string& corpo);

}  // namespace lirno::bandeja
