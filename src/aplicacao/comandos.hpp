// The pages' commands as data: name, calling window, mode and argument keys with their JSON
// types. The permission table is resolved from it and the dispatcher reads arguments by it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "plataforma/resultado.hpp"

namespace lirno::aplicacao {

enum class Janela { Principal, Mini };
inline constexpr std::string_view kJanelaPrincipal = "principal";
inline constexpr std::string_view kJanelaMini = "mini";
constexpr std::string_view rotulo(Janela j) {
  return j == Janela::Principal ? kJanelaPrincipal : kJanelaMini;
}

enum class TipoArgumento { Booleano, Texto, ListaDeTextos };
enum class ModoComando { Sincrono, Assincrono };

struct Argumento {
  std::string_view chave;  // the parameter's name in lower camel case
  TipoArgumento tipo;
};

struct DescricaoComando {
  std::string_view nome;
  Janela janela;
  ModoComando modo;
  std::span<const Argumento> argumentos;  // every one required
};

// The 31 commands, by name order.
std::span<const DescricaoComando> comandos();
const DescricaoComando* procurar_comando(std::string_view nome);

// Checks the arguments object of a call: every declared key present with its exact JSON type,
// extra keys ignored. The refusal is the text the page receives.
ResultadoDe<void, std::string> conferir_argumentos(const DescricaoComando& comando,
                                                   const nlohmann::json& argumentos);

}  // namespace lirno::aplicacao
