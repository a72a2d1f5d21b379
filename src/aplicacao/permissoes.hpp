// Which window may call which command: the application's permission manifest, the two
// capabilities and the table resolved from them, checked before any handler runs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/resultado.hpp"
#include "src/aplicacao/comandos.hpp"

namespace lirno::aplicacao {

inline constexpr std::string_view kManifestoApp = "__app-acl__";
inline constexpr std::string_view kChaveVersao = "plugin:app|version";
inline constexpr std::string_view kChaveOuvir = "plugin:event|listen";

struct Permissao {
  std::string identificador;
  std::vector<std::string> permitir;  // command names, without prefix
  std::vector<std::string> negar;
};

// The application's manifest: "allow-K" and "deny-K" for each command, K the name with "-"
// for "_", by identifier; no default set, so a capability names each permission itself.
std::map<std::string, Permissao> manifesto_app();

struct Capacidade {
  std::string identificador;
  std::vector<std::string> janelas;
  bool so_local = true;  // local pages only
  std::vector<std::string>
      permissoes;  // "allow-..." of the application, "core:..." of the framework
};

// "principal" and "mini", in this order.
std::vector<Capacidade> capacidades();

struct EntradaResolvida {
  bool local = true;
  std::vector<std::string> janelas;   // glob patterns
  std::vector<std::string> webviews;  // glob patterns
};

// Command key ("visao", "plugin:app|version") to its entries, by key order.
using TabelaResolvida = std::map<std::string, std::vector<EntradaResolvida>, std::less<>>;

// Resolves the capabilities against the application's manifest and the two framework
// permissions that they may name; a permission that names nothing known ends the process.
TabelaResolvida resolver(const std::vector<Capacidade>& capacidades);
// The table of this build, resolved once.
const TabelaResolvida& tabela_resolvida();

// "plugin:" + module + "|" + command: the key of a framework command.
std::string chave_do_framework(std::string_view modulo, std::string_view comando);

// Admits a call or refuses it with "Command KEY not allowed by ACL". A page that is not one of
// the application's own (`pagina_local` false) matches no entry.
ResultadoDe<void, std::string> conferir_chamada(const TabelaResolvida& tabela,
                                                std::string_view chave, std::string_view janela,
                                                std::string_view webview, bool pagina_local);

}  // namespace lirno::aplicacao
