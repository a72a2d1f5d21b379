// Tests: the tray menu's content from the view, its dispatch table, the texts of the
// tooltip and the notification, and the check's steps and rhythm with a fake service.
#include "src/bandeja/menu.hpp"

#include <gtest/gtest.h>

#include "src/bandeja/verificacao.hpp"
#include "tests/apoio/fachada_programavel.hpp"

namespace lirno::bandeja {
namespace {

using servico::Linha;
using servico::Visao;
using Itens = std::vector<ItemMenu>;

// Fills only id, name and whether the row can be opened, leaving every other field of the row at
// its default.
Linha linha(std::string id, std::string nome, bool pode_abrir) {
  Linha l;
  l.id = std::move(id);
  l.nome = std::move(nome);
  l.pode_abrir = pode_abrir;
  return l;
}

// A default-built item stands wherever the menu is expected to hold a separator.
const ItemMenu kSep{};
const ItemMenu kAbrir{"abrir-launcher", "Abrir o launcher"};
const ItemMenu kVerif{"verificar", "Verificar atualização"};
const ItemMenu kSairItem{"sair", "Sair"};

TEST(MenuDaBandeja, ItensPelaVisao) {
  struct Caso {
    const char* nome;
    std::vector<Linha> linhas;
    std::optional<std::string> novo;
    Itens esperado;
  };
  // The launcher-new block and the app block each show up only when non-empty, each closed by a
  // separator. In the third case "lnquadro" is dropped because it cannot open, "Maiuscula" for its
  // capitals and "x" for its length. The item text keeps "LN_Selo" as given, without doubling the
  // underscore.
  const Caso casos[] = {
      {"sem apps", {}, std::nullopt, {kAbrir, kSep, kVerif, kSairItem}},
      {"com launcher novo",
       {},
       "1.2.0",
       {kAbrir,
        kSep,
        {"launcher-novo", "Launcher 1.2.0 disponível: abrir para atualizar"},
        kSep,
        kVerif,
        kSairItem}},
      {"apps na ordem da visao, so os que abrem e de id valido",
       {linha("lntarso", "LN Tarso", true), linha("lnquadro", "LN Quadro", false),
        linha("Maiuscula", "Inválido", true), linha("lnselo", "LN_Selo", true),
        linha("x", "curto demais", true)},
       "2.0.0",
       {kAbrir,
        kSep,
        {"app:lntarso", "Abrir LN Tarso"},
        {"app:lnselo", "Abrir LN_Selo"},
        kSep,
        {"launcher-novo", "Launcher 2.0.0 disponível: abrir para atualizar"},
        kSep,
        kVerif,
        kSairItem}},
      {"nenhum abre",
       {linha("lntarso", "LN Tarso", false)},
       std::nullopt,
       {kAbrir, kSep, kVerif, kSairItem}},
  };
  // The case name is streamed so that a failure points at its row.
  for (const auto& c : casos) EXPECT_EQ(itens_do_menu(c.linhas, c.novo), c.esperado) << c.nome;
}

TEST(MenuDaBandeja, VisoesDoServico) {
  // With no view programmed, the fake's view call fails.
  teste::FachadaProgramavel f;
  // No view at all: the menu still stands, without app or launcher items.
  EXPECT_EQ(montar_itens_menu(f), (Itens{kAbrir, kSep, kVerif, kSairItem}));
  // Even with both calls failing, the view is asked for twice.
  EXPECT_EQ(f.chamadas("visao"), 2);
  // The first view gives the rows, the second the launcher item; each failure on its own.
  int n = 0;
  // The second call fails, so the rows from the first call survive but the "9.9.9" item, which
  // only the second call would supply, is missing.
  f.f_visao = [&](bool atualizar) -> servico::ResultadoComando<Visao> {
    EXPECT_FALSE(atualizar);  // never a download
    if (++n == 2) return ErroComando{"sistema", {}};
    Visao v;
    v.linhas = {linha("lntarso", "LN Tarso", true)};
    v.launcher_novo = "9.9.9";
    return v;
  };
  EXPECT_EQ(montar_itens_menu(f),
            (Itens{kAbrir, kSep, {"app:lntarso", "Abrir LN Tarso"}, kSep, kVerif, kSairItem}));
}

TEST(MenuDaBandeja, Despacho) {
  struct Caso {
    const char* id;
    AcaoDoMenu acao;
  };
  // Only exact ids dispatch, so a capital letter, a trailing space or an empty id gives Nada.
  // After "app:", the id must be non-empty and lowercase, with no path parts; a hyphen, as in
  // "ln-2", is accepted.
  const Caso casos[] = {
      {"sair", Sair{}},
      {"verificar", VerificarAgora{}},
      {"launcher-novo", MostrarPrincipal{}},
      {"abrir-launcher", MostrarPrincipal{}},
      {"app:lntarso", AbrirApp{"lntarso"}},
      {"app:ln-2", AbrirApp{"ln-2"}},
      {"app:", Nada{}},
      {"app:LNtarso", Nada{}},
      {"app:../x", Nada{}},
      {"Sair", Nada{}},
      {"", Nada{}},
      {"abrir-launcher ", Nada{}},
  };
  for (const auto& c : casos) EXPECT_EQ(acao_do_menu(c.id), c.acao) << c.id;
}

TEST(MenuDaBandeja, Textos) {
  // Each underscore is doubled: the three in "LN_Selo__x" become six.
  EXPECT_EQ(escapar_sublinhado("LN_Selo__x"), "LN__Selo____x");
  EXPECT_EQ(escapar_sublinhado("sem"), "sem");
  EXPECT_EQ(dica_da_bandeja(std::nullopt), "Lirno Launcher");
  EXPECT_EQ(dica_da_bandeja("1.2.0"), "Lirno Launcher: nova versão 1.2.0 disponível");
  EXPECT_EQ(corpo_da_notificacao("1.2.0"),
            "Nova versão do launcher: 1.2.0. Abra o launcher para atualizar.");
}

// Every port call of a check, in order.
struct Registro {
  // Each port call is appended here as a tagged string, so a whole check compares as one vector.
  std::vector<std::string> passos;
  PortasDaVerificacao portas() {
    PortasDaVerificacao p;
    p.definir_dica = [this](std::string d) { passos.push_back("dica:" + d); };
    p.notificar = [this](std::string t, std::string c) {
      passos.push_back("notificar:" + t + "|" + c);
    };
    p.mostrar_principal = [this] { passos.push_back("mostrar"); };
    p.refazer_menu = [this] { passos.push_back("menu"); };
    // The event arrives as a string_view and is copied into the record.
    p.emitir = [this](std::string_view e) { passos.push_back("evento:" + std::string(e)); };
    return p;
  }
};

TEST(VerificacaoDaBandeja, PassosPorResposta) {
  using V = servico::VerificacaoBandeja;
  struct Caso {
    const char* nome;
    std::optional<V> resposta;  // nothing: the service failed
    bool manual;
    std::vector<std::string> esperado;
  };
  const std::string dica_nova = "dica:Lirno Launcher: nova versão 1.2.0 disponível";
  const std::string aviso =
      "notificar:Lirno Launcher|Nova versão do launcher: 1.2.0. Abra o launcher para atualizar.";
  // "catalogo-verificado" is always emitted, after "menu"; "verificado" follows only for a manual
  // check. The tooltip comes first unless the service failed. A notification needs both a version
  // and the third field set. A manual check with a version brings the main window before the menu
  // is rebuilt.
  const Caso casos[] = {
      {"nada novo, periodica",
       V{},
       false,
       {"dica:Lirno Launcher", "menu", "evento:catalogo-verificado"}},
      {"nada novo, manual",
       V{},
       true,
       {"dica:Lirno Launcher", "menu", "evento:catalogo-verificado", "evento:verificado"}},
      {"novo a anunciar, periodica",
       V{"1.2.0", false, true, false},
       false,
       {dica_nova, aviso, "menu", "evento:catalogo-verificado"}},
      {"novo ja anunciado, periodica",
       V{"1.2.0", false, false, false},
       false,
       {dica_nova, "menu", "evento:catalogo-verificado"}},
      {"novo ja anunciado, manual traz a janela",
       V{"1.2.0", false, false, false},
       true,
       {dica_nova, "mostrar", "menu", "evento:catalogo-verificado", "evento:verificado"}},
      {"avisar sem versao nao notifica",
       V{std::nullopt, false, true, false},
       false,
       {"dica:Lirno Launcher", "menu", "evento:catalogo-verificado"}},
      {"falha, periodica", std::nullopt, false, {"menu", "evento:catalogo-verificado"}},
      {"falha, manual",
       std::nullopt,
       true,
       {"menu", "evento:catalogo-verificado", "evento:verificado"}},
  };
  for (const auto& c : casos) {
    teste::FachadaProgramavel f;
    // Without a programmed response the fake's call fails, which stands for a service failure.
    if (c.resposta) f.f_verificar_para_bandeja = [&c] { return *c.resposta; };
    Registro r;
    verificar_atualizacoes(f, r.portas(), c.manual);
    EXPECT_EQ(r.passos, c.esperado) << c.nome;
    // Each check asks the service exactly once, even when it fails.
    EXPECT_EQ(f.chamadas("verificar_para_bandeja"), 1) << c.nome;
  }
}

TEST(VerificacaoDaBandeja, RitmoPeriodico) {
  teste::FachadaProgramavel f;
  f.f_verificar_para_bandeja = [] { return servico::VerificacaoBandeja{}; };
  Registro r;
  std::vector<std::chrono::milliseconds> pausas;
  std::vector<int> checagens_antes_da_pausa;
  // The sleep callback returns false on its fourth call, which ends the loop, so four pauses are
  // seen.
  verificar_periodicamente(f, r.portas(), [&](std::chrono::milliseconds d) {
    pausas.push_back(d);
    checagens_antes_da_pausa.push_back(f.chamadas("verificar_para_bandeja"));
    return pausas.size() < 4;
  });
  using std::chrono::milliseconds;
  // 30 s before the first check, then 6 hours after each.
  EXPECT_EQ(pausas,
            (std::vector<milliseconds>{milliseconds(30'000), milliseconds(21'600'000),
                                       milliseconds(21'600'000), milliseconds(21'600'000)}));
  // No check has run before the first pause, and each later pause follows exactly one more check.
  EXPECT_EQ(checagens_antes_da_pausa, (std::vector<int>{0, 1, 2, 3}));
  // Never a manual check: no "verificado".
  EXPECT_EQ(std::count(r.passos.begin(), r.passos.end(), "evento:verificado"), 0);
  // Three catalog events match the three checks; the fourth pause returns false, so no fourth
  // check runs.
  EXPECT_EQ(std::count(r.passos.begin(), r.passos.end(), "evento:catalogo-verificado"), 3);
}

}  // namespace
}  // namespace lirno::bandeja
