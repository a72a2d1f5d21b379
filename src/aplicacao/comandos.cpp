// The command table and the argument check that every call passes before its body runs.
#include "src/aplicacao/comandos.hpp"

#include <algorithm>
#include <array>

namespace lirno::aplicacao {

namespace {

using enum Janela;
using enum ModoComando;
// Short aliases for the three argument types, used only to keep the argument lists below on one
// line each.
constexpr auto B = TipoArgumento::Booleano;
constexpr auto T = TipoArgumento::Texto;
constexpr auto L = TipoArgumento::ListaDeTextos;

// Commands without arguments take an empty object.
constexpr std::span<const Argumento> kSem{};
// Argument lists shared by several commands. Keys are checked in the order written here, so the
// first key that is missing or mistyped is the one reported. For example, `kIdConfirmou` requires
// `id` to be a string and `confirmou` to be an array whose every item is a string.
constexpr Argumento kId[] = {{"id", T}};
constexpr Argumento kIdConfirmou[] = {{"id", T}, {"confirmou", L}};
constexpr Argumento kIdQual[] = {{"id", T}, {"qual", T}};
constexpr Argumento kAtualizar[] = {{"atualizar", B}};
constexpr Argumento kLigado[] = {{"ligado", B}};
constexpr Argumento kAtivo[] = {{"ativo", B}};
constexpr Argumento kAtalhoAbrir[] = {{"atalho", B}, {"abrir", B}};
constexpr Argumento kRemoverProgramas[] = {{"removerProgramas", B}};

// Kept in name order, which `comandos()` promises its callers. Lookup does not depend on that
// order. Only `mini_estado` and `mini_fechar` belong to the mini window; every other command
// belongs to the catalog window, and the capabilities are built from that split. Each name yields
// one "allow-" and one "deny-" entry in the manifest, so a repeated name would overwrite its own
// entries there, and `procurar_comando` would only ever find the first copy.
constexpr DescricaoComando kComandos[] = {
    {"abrir", Principal, Assincrono, kId},
    {"abrir_instalador", Principal, Assincrono, kId},
    {"abrir_link", Principal, Assincrono, kIdQual},
    {"abrir_pasta_do_registro", Principal, Assincrono, kSem},
    {"apps_automaticos_definir", Principal, Assincrono, kLigado},
    {"arrastar_janela", Principal, Sincrono, kSem},
    {"atualizar", Principal, Assincrono, kId},
    {"atualizar_bandeja", Principal, Sincrono, kSem},
    {"atualizar_launcher", Principal, Assincrono, kSem},
    {"atualizar_todos", Principal, Assincrono, kSem},
    {"autoiniciar_definir", Principal, Sincrono, kAtivo},
    {"autoiniciar_estado", Principal, Sincrono, kSem},
    {"concluir_instalacao", Principal, Assincrono, kAtalhoAbrir},
    {"desinstalar", Principal, Assincrono, kId},
    {"desinstalar_launcher", Principal, Assincrono, kRemoverProgramas},
    {"entrada_pendente", Principal, Sincrono, kSem},
    {"fechar_janela", Principal, Sincrono, kSem},
    {"instalar", Principal, Assincrono, kIdConfirmou},
    {"instalar_launcher", Principal, Assincrono, kSem},
    {"mini_estado", Mini, Sincrono, kSem},
    {"mini_fechar", Mini, Sincrono, kSem},
    {"modo_janela", Principal, Sincrono, kSem},
    {"mostrar_pasta", Principal, Assincrono, kId},
    {"motivo_da_ultima_falha", Principal, Sincrono, kSem},
    {"preparar_launcher", Principal, Assincrono, kSem},
    {"primeiro_uso_bandeja", Principal, Sincrono, kSem},
    {"reparar", Principal, Assincrono, kId},
    {"sair_do_launcher", Principal, Sincrono, kSem},
    {"texto_do_registro", Principal, Sincrono, kSem},
    {"ver_link", Principal, Assincrono, kIdQual},
    {"visao", Principal, Assincrono, kAtualizar},
};
// Keeps the table in step with the count the header states. Adding or removing a command means
// changing this number as well.
static_assert(std::size(kComandos) == 31);

// How the JSON reader names an unexpected value in its type-mismatch text.
std::string descrever(const nlohmann::json& v) {
  // `dump()` writes booleans as `true`/`false` and strings with their JSON quotes and escapes. So
  // 5 becomes "integer `5`", and "x" becomes "string \"x\"". Signed and unsigned integers read the
  // same. Any other kind, such as binary, falls to "value".
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + v.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

// Example: a value of 5 where a boolean was expected gives "invalid type: integer `5`, expected a
// boolean".
std::string desencontro(const nlohmann::json& v, std::string_view esperado) {
  return "invalid type: " + descrever(v) + ", expected " + std::string(esperado);
}

// The reason why `v` is not of type `tipo`, or empty when it is.
std::string motivo_do_tipo(const nlohmann::json& v, TipoArgumento tipo) {
  // For a list, the array itself is checked first, then each item in order, and the first
  // non-string item is named. For example, ["a", 3] gives "invalid type: integer `3`, expected a
  // string". An empty array passes.
  switch (tipo) {
    case TipoArgumento::Booleano: return v.is_boolean() ? "" : desencontro(v, "a boolean");
    case TipoArgumento::Texto: return v.is_string() ? "" : desencontro(v, "a string");
    case TipoArgumento::ListaDeTextos:
      if (!v.is_array()) return desencontro(v, "a sequence");
      for (const auto& item : v)
        if (!item.is_string()) return desencontro(item, "a string");
      return "";
  }
  // Reached only with a value outside the three enumerators.
  return "";
}

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const DescricaoComando> comandos() { return kComandos; }

// Linear scan with an exact, case-sensitive comparison. An unknown name gives nullptr. A non-null
// result points into the static table, so it never dangles.
const DescricaoComando* procurar_comando(std::string_view nome) {
  const auto it = std::find_if(std::begin(kComandos), std::end(kComandos),
                               [&](const DescricaoComando& c) { return c.nome == nome; });
  return it == std::end(kComandos) ? nullptr : &*it;
}

// A command with no arguments runs no iteration and accepts anything, even null or a non-object. A
// command with arguments refuses a non-object as a missing first key. For example, "abrir" with {}
// gives "invalid args `id` for command `abrir`: command abrir missing required key id". Only the
// first failure is reported.
ResultadoDe<void, std::string> conferir_argumentos(const DescricaoComando& comando,
                                                   const nlohmann::json& argumentos) {
  for (const Argumento& a : comando.argumentos) {
    const std::string prefixo = "invalid args `" + std::string(a.chave) + "` for command `" +
                                std::string(comando.nome) + "`: ";
    const std::string chave(a.chave);
    if (!argumentos.is_object() || !argumentos.contains(chave))
      return Falha{prefixo + "command " + std::string(comando.nome) + " missing required key " +
                   chave};
    // The key is known to exist at this point, so the const `operator[]` reads an existing member.
    if (std::string motivo = motivo_do_tipo(argumentos[chave], a.tipo); !motivo.empty())
      return Falha{prefixo + motivo};
  }
  return {};
}

}  // namespace lirno::aplicacao
