// The windows the launcher creates, as data: label, page, title, sizes and settings, the
// main window's size from the primary monitor, and what a close request becomes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/programa/aplicacao.hpp"

namespace lirno::janelas {

inline constexpr std::string_view kPrincipal = "principal";
inline constexpr std::string_view kMini = "mini";
inline constexpr std::string_view kTituloApp = "Lirno Launcher";
// The installer's web view keeps its browser data apart, in the user's temporary folder.
inline constexpr std::string_view kPastaDadosInstalador = "Lirno-Launcher-Setup-WebView";

struct Tamanho {
  double largura = 0;
  double altura = 0;
  bool operator==(const Tamanho&) const = default;
};

// The primary monitor in physical pixels with its scale factor.
struct Monitor {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  double escala = 1;
};

struct TamanhoPrincipal {
  Tamanho tamanho;
  Tamanho minimo;
  bool operator==(const TamanhoPrincipal&) const = default;
};

// Logical pixels: the monitor less a margin, between 480 x 400 and 1100 x 720; without a
// monitor 1100 x 720. The minimum is that, capped at 900 x 600.
TamanhoPrincipal tamanho_principal(std::optional<Monitor> monitor);

struct DescricaoJanela {
  std::string rotulo;
  std::string pagina;  // the asset key, "/index.html"
  std::string titulo;
  Tamanho tamanho;
  std::optional<Tamanho> minimo;
  bool redimensionavel = true;
  bool minimizavel = true;
  bool maximizavel = true;
  bool moldura = true;  // the system frame and title bar
  bool sempre_acima = false;
  bool na_barra_de_tarefas = true;
  bool foco_ao_abrir = true;
  bool visivel = true;
  std::optional<std::filesystem::path> pasta_de_dados;  // the web view's own browser data
};

DescricaoJanela janela_mini();
// The installer or uninstaller window; `pasta_temporaria` is the user's temporary folder.
DescricaoJanela janela_instalador(programa::Modo modo,
                                  const std::filesystem::path& pasta_temporaria);
// The catalog window, hidden at creation for a start with "--bandeja".
DescricaoJanela janela_principal(const TamanhoPrincipal& tamanho, bool bandeja);

enum class AoFechar { Fechar, Esconder };
// Only the catalog window of the installed launcher hides instead of closing, and only
// while the tray icon exists to bring it back.
AoFechar ao_pedir_fechar(programa::Modo modo, std::string_view rotulo, bool bandeja_ativa);

}  // namespace lirno::janelas
