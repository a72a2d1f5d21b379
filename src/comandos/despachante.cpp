// The dispatcher: the commands as a table from name to body. The permission table and the
// argument descriptions live with the application's configuration, which the page bridge's
// tests read too; this table adds only the bodies.
#include "src/comandos/despachante.hpp"

#include <algorithm>
#include <iterator>

#include "src/aplicacao/comandos.hpp"
#include "src/aplicacao/configuracao_app.hpp"
#include "src/aplicacao/permissoes.hpp"
#include "src/comandos/contrato_json.hpp"
#include "src/comandos/corpos.hpp"

namespace lirno::comandos {

namespace {

struct EntradaDeCorpo {
  std::string_view nome;
  corpos::Corpo corpo;
};

constexpr EntradaDeCorpo kCorpos[] = {
    {"abrir", corpos::abrir},
    {"abrir_instalador", corpos::abrir_instalador},
    {"abrir_link", corpos::abrir_link},
    {"abrir_pasta_do_registro", corpos::abrir_pasta_do_registro},
    {"apps_automaticos_definir", corpos::apps_automaticos_definir},
    {"arrastar_janela", corpos::arrastar_janela},
    {"atualizar", corpos::atualizar},
    {"atualizar_bandeja", corpos::atualizar_bandeja},
    {"atualizar_launcher", corpos::atualizar_launcher},
    {"atualizar_todos", corpos::atualizar_todos},
    {"autoiniciar_definir", corpos::autoiniciar_definir},
    {"autoiniciar_estado", corpos::autoiniciar_estado},
    {"concluir_instalacao", corpos::concluir_instalacao},
    {"desinstalar", corpos::desinstalar},
    {"desinstalar_launcher", corpos::desinstalar_launcher},
    {"entrada_pendente", corpos::entrada_pendente},
    {"fechar_janela", corpos::fechar_janela},
    {"instalar", corpos::instalar},
    {"instalar_launcher", corpos::instalar_launcher},
    {"mini_estado", corpos::mini_estado},
    {"mini_fechar", corpos::mini_fechar},
    {"modo_janela", corpos::modo_janela},
    {"mostrar_pasta", corpos::mostrar_pasta},
    {"motivo_da_ultima_falha", corpos::motivo_da_ultima_falha},
    {"preparar_launcher", corpos::preparar_launcher},
    {"primeiro_uso_bandeja", corpos::primeiro_uso_bandeja},
    {"reparar", corpos::reparar},
    {"sair_do_launcher", corpos::sair_do_launcher},
    {"texto_do_registro", corpos::texto_do_registro},
    {"ver_link", corpos::ver_link},
    {"visao", corpos::visao},
};
static_assert(std::size(kCorpos) == 31);

corpos::Corpo procurar_corpo(std::string_view nome) {
  const auto it = std::find_if(std::begin(kCorpos), std::end(kCorpos),
                               [&](const EntradaDeCorpo& e) { return e.nome == nome; });
  return it == std::end(kCorpos) ? nullptr : it->corpo;
}

void despachar(const std::shared_ptr<Contexto>& c, const Chamada& ch, const Resposta& r) {
  if (auto admitida = aplicacao::conferir_chamada(aplicacao::tabela_resolvida(), ch.comando,
                                                  ch.janela, ch.webview, ch.pagina_local);
      !admitida.ok())
    return r.rejeitar_texto(std::move(admitida).erro());

  // The two framework operations that the pages may use: the version query, and the
  // event subscription, which the bridge keeps on the page's side once admitted here.
  if (ch.comando == aplicacao::kChaveVersao) return r.resolver(json_texto(aplicacao::kVersaoApp));
  if (ch.comando == aplicacao::kChaveOuvir) return r.resolver(std::string(kJsonNulo));

  const aplicacao::DescricaoComando* descricao = aplicacao::procurar_comando(ch.comando);
  const corpos::Corpo corpo = procurar_corpo(ch.comando);
  if (!descricao || !corpo) return r.rejeitar_texto("Command " + ch.comando + " not found");
  if (auto args = aplicacao::conferir_argumentos(*descricao, ch.argumentos); !args.ok())
    return r.rejeitar_texto(std::move(args).erro());
  corpo(c, ch, r);
}

}  // namespace

namespace corpos {

std::string texto(const Chamada& ch, std::string_view chave) {
  return ch.argumentos.at(std::string(chave)).get<std::string>();
}
bool booleano(const Chamada& ch, std::string_view chave) {
  return ch.argumentos.at(std::string(chave)).get<bool>();
}
std::vector<std::string> textos(const Chamada& ch, std::string_view chave) {
  return ch.argumentos.at(std::string(chave)).get<std::vector<std::string>>();
}

}  // namespace corpos

void invocar(const std::shared_ptr<Contexto>& contexto, const Chamada& chamada,
             Resposta resposta) noexcept {
  try {
    despachar(contexto, chamada, resposta);
  } catch (...) {
    // A body that threw before it answered: "sistema"; one that had answered keeps its
    // answer. Should even that fail, the channel answers when its last holder goes.
    try {
      resposta.rejeitar(kErroSistema);
    } catch (...) {
    }
  }
}

}  // namespace lirno::comandos
