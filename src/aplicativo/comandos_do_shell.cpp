// The join between the web bridge and the command layer. The bridge has already checked
// the caller's label against the permission table; `invocar` checks it again against the
// same table, so the command layer never relies on its caller for that.
#include "src/aplicativo/comandos_do_shell.hpp"

#include "src/comandos/despachante.hpp"
#include "src/programa/desinstalacao.hpp"

namespace lirno::aplicativo {

namespace {

class DespachanteDeComandos final : public ponte::Despachante {
 public:
  explicit DespachanteDeComandos(std::shared_ptr<comandos::Contexto> contexto)
      : contexto_(std::move(contexto)) {}

  void invocar(std::string_view rotulo, const std::string& comando, nlohmann::json argumentos,
               ponte::Responder responder) override {
    comandos::Chamada chamada;
    chamada.janela = std::string(rotulo);
    // One web view per window, registered with the window's label.
    chamada.webview = chamada.janela;
    // The bridge hands over only calls of the application's own pages.
    chamada.pagina_local = true;
    chamada.comando = comando;
    chamada.argumentos = std::move(argumentos);
    comandos::invocar(contexto_, chamada, comandos::Resposta(traduzir(std::move(responder))));
  }

 private:
  static comandos::Responder traduzir(ponte::Responder responder) {
    return [responder = std::move(responder)](comandos::Desfecho d) {
      using T = comandos::Desfecho::Tipo;
      switch (d.tipo) {
        case T::Resolve: responder.responder(ponte::Valor{std::move(d.conteudo)}); return;
        case T::Rejeita: responder.responder(ponte::ErroObjeto{std::move(d.conteudo)}); return;
        case T::RejeitaTexto: responder.responder(ponte::Texto{std::move(d.conteudo)}); return;
      }
    };
  }

  std::shared_ptr<comandos::Contexto> contexto_;
};

}  // namespace

comandos::PortaDoShell porta_do_shell(const PortasDoShell& portas) {
  comandos::PortaDoShell p;
  p.emitir = [emitir = portas.emitir](std::string_view evento, std::string_view json) {
    if (emitir) (void)emitir(evento, json);
  };
  p.visibilidade_principal = portas.visibilidade_principal;
  p.arrastar_janela = portas.arrastar_janela;
  p.fechar_janela_mini = portas.fechar_janela_mini;
  p.refazer_menu_bandeja = portas.refazer_menu_bandeja;
  // The loop takes every request: one that comes before it runs, or after it stopped,
  // ends the process at once with the code.
  p.pedir_saida = [encerrar = portas.encerrar_laco](int codigo) {
    if (!encerrar) return false;
    encerrar(codigo);
    return true;
  };
  p.encerrar_ja = [](int codigo) { janelas::terminar_processo(codigo); };
  return p;
}

CamadaDeComandos camada_de_comandos(const programa::Aplicacao& app, const PortasDoShell& portas) {
  const auto& lista = app.lista_completa;
  comandos::Montagem m = comandos::montagem_da_aplicacao(
      app, std::vector<std::string>(lista.empty() ? lista.end() : lista.begin() + 1, lista.end()));
  m.shell = porta_do_shell(portas);
  m.sistema.agendar_remocao_do_desinstalador = [](const std::filesystem::path& exe) {
    programa::agendar_remocao_do_desinstalador(exe);
  };
  CamadaDeComandos c;
  c.contexto = comandos::criar_contexto(std::move(m));
  c.despachante = std::make_unique<DespachanteDeComandos>(c.contexto);
  c.sair = [contexto = c.contexto](int codigo) { contexto->saida.sair(codigo); };
  return c;
}

}  // namespace lirno::aplicativo
