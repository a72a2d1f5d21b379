// The commands' bodies, one family per file, and what the families share: reading the
// checked arguments and handing one blocking call to the executor. Internal to the
// command layer: the dispatcher is the only caller.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/comandos/contexto.hpp"
#include "src/comandos/despachante.hpp"
#include "src/comandos/resposta.hpp"

namespace lirno::comandos::corpos {

using Ctx = std::shared_ptr<Contexto>;
using Corpo = void (*)(const Ctx&, const Chamada&, const Resposta&);

// The arguments, once the dispatcher has checked their keys and types.
std::string texto(const Chamada& chamada, std::string_view chave);
bool booleano(const Chamada& chamada, std::string_view chave);
std::vector<std::string> textos(const Chamada& chamada, std::string_view chave);

// Runs one call of the service on a worker and answers its result: the value written by
// `escrever`, or the service's error object; "sistema" when the worker did not complete
// (the call threw, or no worker could start). The service's handle is released as soon as
// the call returns.
template <class Chamar, class Escrever>
void executar_bloqueante(const Ctx& c, const Resposta& resposta, Chamar chamar, Escrever escrever) {
  auto trabalho = [resposta, fachada = c->fachada, chamar = std::move(chamar),
                   escrever = std::move(escrever)]() mutable {
    try {
      auto resultado = chamar(*fachada);
      fachada.reset();
      if (!resultado.ok()) return resposta.rejeitar(resultado.erro());
      resposta.resolver(escrever(resultado));
    } catch (...) {
      resposta.rejeitar(kErroSistema);
    }
  };
  if (!c->executor->iniciar(std::move(trabalho))) resposta.rejeitar(kErroSistema);
}

// The service's commands.
void visao(const Ctx&, const Chamada&, const Resposta&);
void instalar(const Ctx&, const Chamada&, const Resposta&);
void atualizar(const Ctx&, const Chamada&, const Resposta&);
void abrir(const Ctx&, const Chamada&, const Resposta&);
void reparar(const Ctx&, const Chamada&, const Resposta&);
void desinstalar(const Ctx&, const Chamada&, const Resposta&);
void abrir_instalador(const Ctx&, const Chamada&, const Resposta&);
void atualizar_todos(const Ctx&, const Chamada&, const Resposta&);
void ver_link(const Ctx&, const Chamada&, const Resposta&);
void abrir_link(const Ctx&, const Chamada&, const Resposta&);
void mostrar_pasta(const Ctx&, const Chamada&, const Resposta&);
void apps_automaticos_definir(const Ctx&, const Chamada&, const Resposta&);
void abrir_pasta_do_registro(const Ctx&, const Chamada&, const Resposta&);

// The launcher's own update.
void atualizar_launcher(const Ctx&, const Chamada&, const Resposta&);
void preparar_launcher(const Ctx&, const Chamada&, const Resposta&);

// The installer and uninstaller page's commands.
void instalar_launcher(const Ctx&, const Chamada&, const Resposta&);
void concluir_instalacao(const Ctx&, const Chamada&, const Resposta&);
void desinstalar_launcher(const Ctx&, const Chamada&, const Resposta&);

// The short commands, answered on the calling thread.
void mini_estado(const Ctx&, const Chamada&, const Resposta&);
void mini_fechar(const Ctx&, const Chamada&, const Resposta&);
void modo_janela(const Ctx&, const Chamada&, const Resposta&);
void fechar_janela(const Ctx&, const Chamada&, const Resposta&);
void arrastar_janela(const Ctx&, const Chamada&, const Resposta&);
void sair_do_launcher(const Ctx&, const Chamada&, const Resposta&);
void entrada_pendente(const Ctx&, const Chamada&, const Resposta&);
void texto_do_registro(const Ctx&, const Chamada&, const Resposta&);
void autoiniciar_estado(const Ctx&, const Chamada&, const Resposta&);
void atualizar_bandeja(const Ctx&, const Chamada&, const Resposta&);
void autoiniciar_definir(const Ctx&, const Chamada&, const Resposta&);
void primeiro_uso_bandeja(const Ctx&, const Chamada&, const Resposta&);
void motivo_da_ultima_falha(const Ctx&, const Chamada&, const Resposta&);

}  // namespace lirno::comandos::corpos
