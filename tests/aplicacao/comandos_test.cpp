// Tests: the command table's argument keys and types, and the argument check's texts.
#include "src/aplicacao/comandos.hpp"

#include <gtest/gtest.h>

namespace lirno::aplicacao {
namespace {

using Json = nlohmann::json;

// Spells each type the way the expected table writes it; "?" only for a value outside the enum.
std::string tipo(TipoArgumento t) {
  switch (t) {
    case TipoArgumento::Booleano: return "boolean";
    case TipoArgumento::Texto: return "string";
    case TipoArgumento::ListaDeTextos: return "array of strings";
  }
  return "?";
}

// The count check plus every entry being found means the table holds exactly these names. The
// lookup check in the loop, which must return that very entry, also makes a repeated name fail.
TEST(Comandos, ArgumentosEModos) {
  // name -> (arguments as "key: type", sync)
  const std::map<std::string, std::pair<std::vector<std::string>, bool>> esperado = {
      {"visao", {{"atualizar: boolean"}, false}},
      {"instalar", {{"id: string", "confirmou: array of strings"}, false}},
      {"atualizar", {{"id: string"}, false}},
      {"abrir", {{"id: string"}, false}},
      {"reparar", {{"id: string"}, false}},
      {"desinstalar", {{"id: string"}, false}},
      {"abrir_instalador", {{"id: string"}, false}},
      {"atualizar_todos", {{}, false}},
      {"ver_link", {{"id: string", "qual: string"}, false}},
      {"abrir_link", {{"id: string", "qual: string"}, false}},
      {"mostrar_pasta", {{"id: string"}, false}},
      {"apps_automaticos_definir", {{"ligado: boolean"}, false}},
      {"abrir_pasta_do_registro", {{}, false}},
      {"atualizar_launcher", {{}, false}},
      {"preparar_launcher", {{}, false}},
      {"instalar_launcher", {{}, false}},
      {"concluir_instalacao", {{"atalho: boolean", "abrir: boolean"}, false}},
      {"desinstalar_launcher", {{"removerProgramas: boolean"}, false}},
      {"mini_estado", {{}, true}},
      {"mini_fechar", {{}, true}},
      {"modo_janela", {{}, true}},
      {"fechar_janela", {{}, true}},
      {"arrastar_janela", {{}, true}},
      {"sair_do_launcher", {{}, true}},
      {"entrada_pendente", {{}, true}},
      {"texto_do_registro", {{}, true}},
      {"autoiniciar_estado", {{}, true}},
      {"atualizar_bandeja", {{}, true}},
      {"autoiniciar_definir", {{"ativo: boolean"}, true}},
      {"primeiro_uso_bandeja", {{}, true}},
      {"motivo_da_ultima_falha", {{}, true}},
  };
  ASSERT_EQ(comandos().size(), esperado.size());
  for (const DescricaoComando& c : comandos()) {
    const auto it = esperado.find(std::string(c.nome));
    ASSERT_NE(it, esperado.end()) << c.nome;
    std::vector<std::string> args;
    // The vectors are compared in order, so the table's argument order is pinned as well.
    for (const Argumento& a : c.argumentos)
      args.push_back(std::string(a.chave) + ": " + tipo(a.tipo));
    EXPECT_EQ(args, it->second.first) << c.nome;
    EXPECT_EQ(c.modo == ModoComando::Sincrono, it->second.second) << c.nome;
    // A command belongs to the mini window exactly when its name starts with "mini_", as
    // mini_estado and mini_fechar do.
    EXPECT_EQ(c.janela == Janela::Mini, c.nome.starts_with("mini_")) << c.nome;
    EXPECT_EQ(procurar_comando(c.nome), &c);
  }
  // The lookup is case-sensitive, and the app-version command that the page interface sends is not
  // an entry of this table.
  EXPECT_EQ(procurar_comando("Visao"), nullptr);
  EXPECT_EQ(procurar_comando("plugin:app|version"), nullptr);
}

// Accepted: extra keys of any type, an empty id, an empty list, and any object for a command that
// takes no arguments.
TEST(Argumentos, AceitosComTiposExatos) {
  const std::pair<std::string, Json> casos[] = {
      {"visao", {{"atualizar", false}}},
      {"visao", {{"atualizar", true}, {"outra", 1}}},  // extra keys are ignored
      {"instalar", {{"id", "lntarso"}, {"confirmou", Json::array()}}},
      {"instalar", {{"id", ""}, {"confirmou", {"a", "b"}}}},
      {"desinstalar_launcher", {{"removerProgramas", true}}},
      {"atualizar_todos", Json::object()},
      {"atualizar_todos", {{"qualquer", nullptr}}},
  };
  // Every name here is in the table pinned by ArgumentosEModos, so the lookup result is
  // dereferenced directly.
  for (const auto& [nome, args] : casos) {
    const auto r = conferir_argumentos(*procurar_comando(nome), args);
    // The error text is read only when the check failed.
    EXPECT_TRUE(r.ok()) << nome << " " << args.dump() << " " << (r.ok() ? "" : r.erro());
  }
}

// No coercion: the string "true" and the integer 1 are both refused as booleans. Integers are
// quoted in backticks and strings in double quotes. A JSON array in place of the object reads as
// missing the first key.
TEST(Argumentos, RecusasComOTextoDoFramework) {
  const std::tuple<std::string, Json, std::string> casos[] = {
      {"visao", Json::object(),
       "invalid args `atualizar` for command `visao`: command visao missing required key "
       "atualizar"},
      {"visao",
       {{"atualizar", "true"}},
       "invalid args `atualizar` for command `visao`: invalid type: string \"true\", expected a "
       "boolean"},
      {"visao",
       {{"atualizar", 1}},
       "invalid args `atualizar` for command `visao`: invalid type: integer `1`, expected a "
       "boolean"},
      {"visao",
       {{"atualizar", nullptr}},
       "invalid args `atualizar` for command `visao`: invalid type: null, expected a boolean"},
      {"abrir",
       {{"id", 5}},
       "invalid args `id` for command `abrir`: invalid type: integer `5`, expected a string"},
      {"instalar",
       {{"id", "x"}},
       "invalid args `confirmou` for command `instalar`: command instalar missing required key "
       "confirmou"},
      {"instalar",
       {{"id", "x"}, {"confirmou", "a"}},
       "invalid args `confirmou` for command `instalar`: invalid type: string \"a\", expected a "
       "sequence"},
      {"instalar",
       {{"id", "x"}, {"confirmou", {"a", 2}}},
       "invalid args `confirmou` for command `instalar`: invalid type: integer `2`, expected a "
       "string"},
      // The first argument that cannot be taken decides the text.
      {"ver_link",
       {{"qual", 1}},
       "invalid args `id` for command `ver_link`: command ver_link missing required key id"},
      {"desinstalar_launcher",
       {{"remover_programas", true}},
       "invalid args `removerProgramas` for command `desinstalar_launcher`: command "
       "desinstalar_launcher missing required key removerProgramas"},
      {"autoiniciar_definir",
       {{"ativo", {{"a", 1}}}},
       "invalid args `ativo` for command `autoiniciar_definir`: invalid type: map, expected a "
       "boolean"},
      {"concluir_instalacao", Json::array(),
       "invalid args `atalho` for command `concluir_instalacao`: command concluir_instalacao "
       "missing "
       "required key atalho"},
  };
  // ASSERT_FALSE stops the case before erro() is read from a successful result.
  for (const auto& [nome, args, texto] : casos) {
    const auto r = conferir_argumentos(*procurar_comando(nome), args);
    ASSERT_FALSE(r.ok()) << nome << " " << args.dump();
    EXPECT_EQ(r.erro(), texto);
  }
}

}  // namespace
}  // namespace lirno::aplicacao
