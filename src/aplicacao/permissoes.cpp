// The permission data and its resolution into the per-window command table.
#include "src/aplicacao/permissoes.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>

namespace lirno::aplicacao {

namespace {

// Example: "abrir_instalador" becomes "abrir-instalador", the K of "allow-abrir-instalador".
std::string sufixo(std::string_view comando) {
  std::string k(comando);
  std::replace(k.begin(), k.end(), '_', '-');
  return k;
}

// The framework permissions that a capability of this application may grant: each allows one
// framework command, keyed as the framework keys it.
struct PermissaoFramework {
  std::string_view identificador;
  std::string_view modulo;
  std::string_view comando;
};
// The only framework permissions that `resolver` accepts, named exactly as `capacidades()` writes
// them. Any other non-manifest identifier aborts.
constexpr PermissaoFramework kPermissoesFramework[] = {
    {"core:app:allow-version", "app", "version"},
    {"core:event:allow-listen", "event", "listen"},
};

// Each pattern is a glob for `fnmatch` with no flags, matched against the whole label. An empty
// pattern list matches nothing.
bool casa(const std::vector<std::string>& padroes, std::string_view rotulo) {
  const std::string r(rotulo);
  return std::any_of(padroes.begin(), padroes.end(),
                     [&](const std::string& p) { return ::fnmatch(p.c_str(), r.c_str(), 0) == 0; });
}

}  // namespace

// Each command yields two entries keyed by identifier, so the 31 commands give 62 entries. The
// allow entry lists the command's own underscored name, which is the key `conferir_chamada` later
// looks up.
std::map<std::string, Permissao> manifesto_app() {
  std::map<std::string, Permissao> m;
  for (const DescricaoComando& c : comandos()) {
    const std::string k = sufixo(c.nome);
    m["allow-" + k] = {"allow-" + k, {std::string(c.nome)}, {}};
    m["deny-" + k] = {"deny-" + k, {}, {std::string(c.nome)}};
  }
  return m;
}

// The catalog window gets allow entries for its 29 commands plus the two framework permissions.
// The mini window gets only "allow-mini-estado" and "allow-mini-fechar". Both capabilities are
// limited to local pages.
std::vector<Capacidade> capacidades() {
  Capacidade principal{"principal", {std::string(kJanelaPrincipal)}, true, {}};
  Capacidade mini{"mini", {std::string(kJanelaMini)}, true, {}};
  for (const DescricaoComando& c : comandos())
    (c.janela == Janela::Principal ? principal : mini)
        .permissoes.push_back("allow-" + sufixo(c.nome));
  principal.permissoes.push_back("core:app:allow-version");
  principal.permissoes.push_back("core:event:allow-listen");
  return {principal, mini};
}

// Example: ("app", "version") gives "plugin:app|version", equal to `kChaveVersao`.
std::string chave_do_framework(std::string_view modulo, std::string_view comando) {
  return "plugin:" + std::string(modulo) + "|" + std::string(comando);
}

// Each permission is looked up in the manifest first and then in the framework list. An "allow-K"
// maps to the plain command name (for example "visao"), while a framework one maps to its
// "plugin:" key. Entries are appended, so a key granted by two capabilities holds two entries.
// Webview patterns stay empty, so only window labels can match.
TabelaResolvida resolver(const std::vector<Capacidade>& caps) {
  const auto manifesto = manifesto_app();
  TabelaResolvida tabela;
  for (const Capacidade& cap : caps) {
    for (const std::string& id : cap.permissoes) {
      std::vector<std::string> chaves;
      if (const auto it = manifesto.find(id); it != manifesto.end()) {
        chaves = it->second.permitir;
      } else {
        const auto fw =
            std::find_if(std::begin(kPermissoesFramework), std::end(kPermissoesFramework),
                         [&](const PermissaoFramework& p) { return p.identificador == id; });
        // A capability naming an unknown permission is a broken build, not a run-time case.
        if (fw == std::end(kPermissoesFramework)) std::abort();
        chaves.push_back(chave_do_framework(fw->modulo, fw->comando));
      }
      for (const std::string& chave : chaves)
        tabela[chave].push_back({cap.so_local, cap.janelas, {}});
    }
  }
  return tabela;
}

// Built on first use. C++ guarantees that a function-local static is initialised once, even when
// several threads call here. The shell makes the first call from its large-stack thread.
const TabelaResolvida& tabela_resolvida() {
  static const TabelaResolvida tabela = resolver(capacidades());
  return tabela;
}

// An unknown key and a key no entry admits get the same refusal. Entries are tried in order, and a
// local-only entry is skipped for a non-local page. Example: "mini_estado" called from "principal"
// finds only the mini entry and is refused with "Command mini_estado not allowed by ACL".
ResultadoDe<void, std::string> conferir_chamada(const TabelaResolvida& tabela,
                                                std::string_view chave, std::string_view janela,
                                                std::string_view webview, bool pagina_local) {
  if (const auto it = tabela.find(chave); it != tabela.end()) {
    for (const EntradaResolvida& e : it->second) {
      if (e.local && !pagina_local) continue;
      if (casa(e.janelas, janela) || casa(e.webviews, webview)) return {};
    }
  }
  return Falha{"Command " + std::string(chave) + " not allowed by ACL"};
}

}  // namespace lirno::aplicacao
