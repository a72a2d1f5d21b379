// Tests: the main window's size rule, the window table, and what a close request becomes.
#include "src/janelas/descricao.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lirno::janelas {
namespace {

using programa::Modo;

// The cases fit this rule: the logical size (pixels divided by a factor, with a factor below 1 or
// NaN counting as 1), less 80 in width and 160 in height, capped at 1100x720 and floored at
// 480x400. The minimum size is that result capped at 900x600. For example, 1280x720 at 1.25 gives
// 1024x576, then 944x416, with a minimum of 900x416.
TEST(TamanhoPrincipal, RegraDoMonitor) {
  struct Caso {
    std::uint32_t w, h;
    double f;
    TamanhoPrincipal esperado;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Caso casos[] = {
      {1920, 1080, 1.0, {{1100, 720}, {900, 600}}},
      {1366, 768, 1.0, {{1100, 608}, {900, 600}}},
      {1280, 720, 1.25, {{944, 416}, {900, 416}}},
      {800, 600, 1.0, {{720, 440}, {720, 440}}},
      {640, 480, 1.0, {{560, 400}, {560, 400}}},
      {1180, 880, 1.0, {{1100, 720}, {900, 600}}},  // the smallest that gives the cap
      {3840, 2160, 2.0, {{1100, 720}, {900, 600}}},
      {1280, 720, 0.5, {{1100, 560}, {900, 560}}},  // a factor below 1 counts as 1
      {1280, 720, nan, {{1100, 560}, {900, 560}}},  // so does one that is not a number
      {0, 0, 1.0, {{480, 400}, {480, 400}}},        // never below the floors
      {500, 500, 3.0, {{480, 400}, {480, 400}}},
      {2560, 1440, 1.5, {{1100, 720}, {900, 600}}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(tamanho_principal(Monitor{c.w, c.h, c.f}), c.esperado)
        << c.w << "x" << c.h << " @" << c.f;
  }
  // With no monitor known, the result is the same as on a large one: the cap and 900x600.
  EXPECT_EQ(tamanho_principal(std::nullopt), (TamanhoPrincipal{{1100, 720}, {900, 600}}));
}

// The mini window is fixed, frameless and always on top, with no data folder. The installer and
// main windows share the label "principal".
TEST(TabelaDeJanelas, RotulosPaginasTitulosEAjustes) {
  const auto mini = janela_mini();
  EXPECT_EQ(mini.rotulo, "mini");
  EXPECT_EQ(mini.pagina, "/mini.html");
  EXPECT_EQ(mini.titulo, "Lirno Launcher");
  EXPECT_EQ(mini.tamanho, (Tamanho{420, 220}));
  EXPECT_FALSE(mini.redimensionavel || mini.minimizavel || mini.maximizavel || mini.moldura ||
               mini.na_barra_de_tarefas);
  EXPECT_TRUE(mini.sempre_acima && mini.foco_ao_abrir && mini.visivel);
  EXPECT_FALSE(mini.pasta_de_dados);

  for (auto [modo, titulo] :
       {std::pair{Modo::Instalar, "Instalação"}, std::pair{Modo::Desinstalar, "Desinstalação"}}) {
    // The installer's WebView data folder goes under the given runtime path.
    const auto d = janela_instalador(modo, "/run/user/7");
    EXPECT_EQ(d.rotulo, "principal");
    EXPECT_EQ(d.pagina, "/instalador.html");
    EXPECT_EQ(d.titulo, titulo);
    EXPECT_EQ(d.tamanho, (Tamanho{760, 560}));
    EXPECT_FALSE(d.redimensionavel || d.maximizavel || d.moldura || d.sempre_acima);
    EXPECT_TRUE(d.minimizavel && d.na_barra_de_tarefas);
    EXPECT_EQ(d.pasta_de_dados, std::filesystem::path("/run/user/7/Lirno-Launcher-Setup-WebView"));
  }

  const TamanhoPrincipal t{{944, 416}, {900, 416}};
  for (bool bandeja : {false, true}) {
    // The main window takes both sizes from the rule above, whether or not it starts in the tray.
    const auto d = janela_principal(t, bandeja);
    EXPECT_EQ(d.rotulo, "principal");
    EXPECT_EQ(d.pagina, "/index.html");
    EXPECT_EQ(d.titulo, "Lirno Launcher");
    EXPECT_EQ(d.tamanho, t.tamanho);
    EXPECT_EQ(d.minimo, t.minimo);
    EXPECT_TRUE(d.redimensionavel && d.minimizavel && d.maximizavel && d.moldura);
    EXPECT_EQ(d.visivel, !bandeja);  // hidden at creation with "--bandeja"
  }
}

// Closing hides the window only for the "principal" window in Normal mode with the tray on. Every
// other combination closes it.
TEST(TabelaDeJanelas, FecharViraEsconderSoNoCatalogoComBandeja) {
  struct Caso {
    Modo modo;
    const char* rotulo;
    bool bandeja;
    AoFechar esperado;
  };
  const Caso casos[] = {
      {Modo::Normal, "principal", true, AoFechar::Esconder},
      {Modo::Normal, "principal", false, AoFechar::Fechar},
      {Modo::Normal, "mini", true, AoFechar::Fechar},
      {Modo::Instalar, "principal", true, AoFechar::Fechar},
      {Modo::Desinstalar, "principal", true, AoFechar::Fechar},
      {Modo::Instalar, "mini", true, AoFechar::Fechar},
      {Modo::Normal, "Principal", true, AoFechar::Fechar},  // exactly "principal"
  };
  for (const auto& c : casos)
    EXPECT_EQ(ao_pedir_fechar(c.modo, c.rotulo, c.bandeja), c.esperado)
        << static_cast<int>(c.modo) << " " << c.rotulo << " " << c.bandeja;
}

}  // namespace
}  // namespace lirno::janelas
