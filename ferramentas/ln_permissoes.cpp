// ln-permissoes: prints the content security policy, the commands each window may call and
// the commands' argument keys as JSON, so that the page tests' fake bridge checks every call
// against the same data as the program.
#include <iostream>

#include <nlohmann/json.hpp>

#include "src/aplicacao/comandos.hpp"
#include "src/aplicacao/configuracao_app.hpp"
#include "src/aplicacao/permissoes.hpp"

int main() {
  using namespace lirno::aplicacao;
  nlohmann::ordered_json saida;
  saida["politica"] = std::string(kPoliticaDeConteudo);
  auto& janelas = saida["janelas"];
  janelas[std::string(kJanelaPrincipal)] = nlohmann::ordered_json::array();
  janelas[std::string(kJanelaMini)] = nlohmann::ordered_json::array();
  for (const auto& [chave, entradas] : tabela_resolvida())
    for (const auto& e : entradas)
      for (const auto& janela : e.janelas) janelas[janela].push_back(chave);
  auto& cmds = saida["comandos"];
  cmds = nlohmann::ordered_json::object();
  for (const DescricaoComando& c : comandos()) {
    auto& args = cmds[std::string(c.nome)];
    args = nlohmann::ordered_json::object();
    for (const Argumento& a : c.argumentos)
      args[std::string(a.chave)] = a.tipo == TipoArgumento::Booleano ? "booleano"
                                   : a.tipo == TipoArgumento::Texto  ? "texto"
                                                                     : "lista-de-textos";
  }
  std::cout << saida.dump(2) << "\n";
  return 0;
}
