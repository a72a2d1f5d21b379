// The set-up hook, in its fixed order.
#include "src/aplicativo/configurar.hpp"

namespace lirno::aplicativo {

// The three branches exclude each other in this order. An "--atualizar-app" request wins over the
// installer modes, and the catalog set-up runs only when neither applies.
ResultadoDe<void, std::string> configurar_app(const CapturasConfiguracao& c,
                                              const PortasDaConfiguracao& p,
                                              std::atomic<bool>& bandeja_ativa) {
  // Only the mini window and its flow. No tray and none of the background tasks start on this
  // path.
  if (c.atualizar_app) {
    if (auto r = p.criar_janela(janelas::janela_mini()); !r) return r;
    p.iniciar_mini(*c.atualizar_app);
    return {};
  }
  if (c.modo == programa::Modo::Instalar || c.modo == programa::Modo::Desinstalar) {
    const auto pasta = p.pasta_temporaria();
    // The empty path passed when the folder is missing is discarded on the next line, so it is
    // never used as a data folder.
    auto descricao = janelas::janela_instalador(c.modo, pasta.value_or(std::filesystem::path()));
    // Without the private folder the installer shares the default browser data.
    if (!pasta) descricao.pasta_de_dados.reset();
    return p.criar_janela(descricao);
  }
  const auto tamanho = janelas::tamanho_principal(p.monitor());
  // A failed catalog window returns before the tray or any thread starts.
  if (auto r = p.criar_janela(janelas::janela_principal(tamanho, c.bandeja)); !r) return r;
  // The flag is set before the periodic check starts, so that check already sees the tray as
  // standing.
  if (p.criar_bandeja()) {
    bandeja_ativa.exchange(true);
    p.iniciar_verificacao_periodica();
  } else {
    bandeja_ativa.exchange(false);
  }
  // A start that asked for the tray shows the catalog window itself when no tray could be built.
  if (c.bandeja && !bandeja_ativa.load()) p.mostrar_principal();
  // After an update, the post-update task runs in place of stopping other instances and
  // registering again.
  if (c.pos_atualizacao) {
    p.iniciar_pos_atualizacao(*c.pos_atualizacao);
  } else {
    p.iniciar_parar_outros();
    p.iniciar_reregistrar();
  }
  return {};
}

}  // namespace lirno::aplicativo
