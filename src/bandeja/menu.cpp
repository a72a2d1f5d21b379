// The tray menu's content and dispatch tables.
#include "src/bandeja/menu.hpp"

#include "nucleo/catalogo/regras.hpp"

namespace lirno::bandeja {

// The launcher item always comes first. A single separator goes in only before the first row that
// qualifies, so with no openable rows the list runs straight to the final separator. Example: rows
// A (openable, valid id) and B (not openable) give abrir-launcher, separator, app:A, separator,
// verificar, sair.
std::vector<ItemMenu> itens_do_menu(const std::vector<servico::Linha>& linhas,
                                    const std::optional<std::string>& launcher_novo) {
  std::vector<ItemMenu> itens{{std::string(kAbrirLauncher), "Abrir o launcher"}};
  bool separado = false;
  for (const auto& l : linhas) {
    if (!l.pode_abrir || !catalogo::id_valido(l.id)) continue;
    if (!separado) itens.push_back({});
    separado = true;
    itens.push_back({std::string(kPrefixoApp) + l.id, "Abrir " + l.nome});
  }
  if (launcher_novo) {
    itens.push_back({});
    itens.push_back({std::string(kLauncherNovo),
                     "Launcher " + *launcher_novo + " disponível: abrir para atualizar"});
  }
  itens.push_back({});
  itens.push_back({std::string(kVerificar), "Verificar atualização"});
  itens.push_back({std::string(kSair), "Sair"});
  return itens;
}

// Each view is asked for without a download. The rows are moved out of the first result and the
// launcher version comes from a second call, so a failure of either call leaves only its own part
// empty.
std::vector<ItemMenu> montar_itens_menu(servico::Fachada& fachada) {
  std::vector<servico::Linha> linhas;
  if (auto v = fachada.visao(false)) linhas = std::move(v->linhas);
  std::optional<std::string> novo;
  if (auto v = fachada.visao(false)) novo = v->launcher_novo;
  return itens_do_menu(linhas, novo);
}

std::string escapar_sublinhado(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    // Example: "a_b" becomes "a__b".
    if (c == '_') r += '_';
    r += c;
  }
  return r;
}

AcaoDoMenu acao_do_menu(std::string_view id) {
  if (id == kSair) return Sair{};
  if (id == kVerificar) return VerificarAgora{};
  if (id == kLauncherNovo || id == kAbrirLauncher) return MostrarPrincipal{};
  // The id after the prefix is checked again, so "app:" followed by an invalid id, a separator's
  // empty id, or any unknown id all give Nada.
  if (id.starts_with(kPrefixoApp)) {
    const auto app = id.substr(kPrefixoApp.size());
    if (catalogo::id_valido(app)) return AbrirApp{std::string(app)};
  }
  return Nada{};
}

std::string dica_da_bandeja(const std::optional<std::string>& launcher_novo) {
  if (!launcher_novo) return std::string(kDicaPadrao);
  return "Lirno Launcher: nova versão " + *launcher_novo + " disponível";
}

std::string corpo_da_notificacao(std::string_view versao) {
  return "Nova versão do launcher: " + std::string(versao) + ". Abra o launcher para atualizar.";
}

}  // namespace lirno::bandeja
