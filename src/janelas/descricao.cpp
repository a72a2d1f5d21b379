// The window table and the main window's size rule.
#include "src/janelas/descricao.hpp"

#include <algorithm>

namespace lirno::janelas {

// Worked example: a 1920 x 1080 monitor at factor 2 gives 1920 / 2 - 80 = 880 wide and 1080 / 2 -
// 160 = 380 high. The height is raised to 400, so the size is 880 x 400 and the minimum is
// min(880, 900) x min(400, 600) = 880 x 400.
TamanhoPrincipal tamanho_principal(std::optional<Monitor> monitor) {
  if (!monitor) return {{1100, 720}, {900, 600}};
  // A factor below 1, or one that is not a number, counts as 1.
  const double e = monitor->escala > 1 ? monitor->escala : 1.0;
  // Dividing by the factor turns physical pixels into logical ones before the margin is taken off.
  // The two clamps then keep the width within 480 to 1100, for very small and very large screens
  // alike.
  double largura = static_cast<double>(monitor->largura) / e - 80;
  if (largura < 480) largura = 480;
  if (largura > 1100) largura = 1100;
  double altura = static_cast<double>(monitor->altura) / e - 160;
  if (altura < 400) altura = 400;
  if (altura > 720) altura = 720;
  // Each side of the minimum is the smaller of the computed side and its cap, so the minimum can
  // never exceed the size itself.
  return {{largura, altura}, {std::min(largura, 900.0), std::min(altura, 600.0)}};
}

// A fixed 420 x 220 window that has no frame and no taskbar entry and stays above the others.
// Because it is not resizable, window creation pins its size with a size request.
DescricaoJanela janela_mini() {
  DescricaoJanela d;
  d.rotulo = kMini;
  d.pagina = "/mini.html";
  d.titulo = kTituloApp;
  d.tamanho = {420, 220};
  d.redimensionavel = false;
  d.minimizavel = false;
  d.maximizavel = false;
  d.moldura = false;
  d.sempre_acima = true;
  d.na_barra_de_tarefas = false;
  d.foco_ao_abrir = true;
  return d;
}

DescricaoJanela janela_instalador(programa::Modo modo,
                                  const std::filesystem::path& pasta_temporaria) {
  DescricaoJanela d;
  d.rotulo = kPrincipal;
  d.pagina = "/instalador.html";
  // Every mode other than Desinstalar, Instalar included, gets the installation title.
  d.titulo = modo == programa::Modo::Desinstalar ? "Desinstalação" : "Instalação";
  d.tamanho = {760, 560};
  d.redimensionavel = false;
  d.maximizavel = false;
  d.moldura = false;
  // The data folder sits under the given temporary folder. The catalog window leaves this field
  // unset.
  d.pasta_de_dados = pasta_temporaria / kPastaDadosInstalador;
  return d;
}

DescricaoJanela janela_principal(const TamanhoPrincipal& tamanho, bool bandeja) {
  DescricaoJanela d;
  d.rotulo = kPrincipal;
  d.pagina = "/index.html";
  d.titulo = kTituloApp;
  d.tamanho = tamanho.tamanho;
  d.minimo = tamanho.minimo;
  // When `bandeja` is true the window starts hidden, and Janelas::criar only realizes it, so the
  // tray can show it later.
  d.visivel = !bandeja;
  return d;
}

AoFechar ao_pedir_fechar(programa::Modo modo, std::string_view rotulo, bool bandeja_ativa) {
  // Installer and uninstaller windows always close, and so does any window whose label is not the
  // catalog's. Only the catalog window hides, and only while the tray is active.
  if (modo != programa::Modo::Normal) return AoFechar::Fechar;
  if (rotulo != kPrincipal) return AoFechar::Fechar;
  return bandeja_ativa ? AoFechar::Esconder : AoFechar::Fechar;
}

}  // namespace lirno::janelas
