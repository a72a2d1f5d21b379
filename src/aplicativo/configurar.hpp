// The set-up hook: once the loop runs, which window the process shows and what runs beside
// it, decided from what start-up handed over. Over ports, so that every branch can be run
// without a display.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "src/janelas/descricao.hpp"
#include "src/linha_de_comando/argumentos.hpp"
#include "src/programa/aplicacao.hpp"

namespace lirno::aplicativo {

// What the hook receives from start-up.
struct CapturasConfiguracao {
  std::optional<std::string> atualizar_app;
  std::optional<linha_de_comando::PosAtualizacao> pos_atualizacao;
  bool bandeja = false;
  programa::Modo modo = programa::Modo::Normal;
};

struct PortasDaConfiguracao {
  std::function<ResultadoDe<void, std::string>(const janelas::DescricaoJanela&)> criar_janela;
  std::function<std::optional<janelas::Monitor>()> monitor;
  // The user's private temporary folder; nothing when it cannot be had.
  std::function<std::optional<std::filesystem::path>()> pasta_temporaria;
  // Builds the tray menu and icon; false when the tray could not be built.
  std::function<bool()> criar_bandeja;
  std::function<void()> mostrar_principal;
  std::function<void()> iniciar_verificacao_periodica;
  std::function<void()> iniciar_parar_outros;
  std::function<void()> iniciar_reregistrar;
  std::function<void(const linha_de_comando::PosAtualizacao&)> iniciar_pos_atualizacao;
  // The mini flow of a request given at launch (it ends the process at its end).
  std::function<void(const std::string& id)> iniciar_mini;
};

// Runs the hook; fails with the text of a window that could not be made, in which case no
// tray icon or thread was started. Sets `bandeja_ativa` once the tray icon stands.
ResultadoDe<void, std::string> configurar_app(const CapturasConfiguracao& capturas,
                                              const PortasDaConfiguracao& portas,
                                              std::atomic<bool>& bandeja_ativa);

}  // namespace lirno::aplicativo
