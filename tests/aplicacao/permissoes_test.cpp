// Tests: which window may call which command, and the refusal text of everything else.
#include "src/aplicacao/permissoes.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lirno::aplicacao {
namespace {

// The resolved table as it must be: every key in order with the one window it admits.
const std::vector<std::pair<std::string, std::string>> kTabela = {
    {"abrir", "principal"},
    {"abrir_instalador", "principal"},
    {"abrir_link", "principal"},
    {"abrir_pasta_do_registro", "principal"},
    {"apps_automaticos_definir", "principal"},
    {"arrastar_janela", "principal"},
    {"atualizar", "principal"},
    {"atualizar_bandeja", "principal"},
    {"atualizar_launcher", "principal"},
    {"atualizar_todos", "principal"},
    {"autoiniciar_definir", "principal"},
    {"autoiniciar_estado", "principal"},
    {"concluir_instalacao", "principal"},
    {"desinstalar", "principal"},
    {"desinstalar_launcher", "principal"},
    {"entrada_pendente", "principal"},
    {"fechar_janela", "principal"},
    {"instalar", "principal"},
    {"instalar_launcher", "principal"},
    {"mini_estado", "mini"},
    {"mini_fechar", "mini"},
    {"modo_janela", "principal"},
    {"mostrar_pasta", "principal"},
    {"motivo_da_ultima_falha", "principal"},
    {"plugin:app|version", "principal"},
    {"plugin:event|listen", "principal"},
    {"preparar_launcher", "principal"},
    {"primeiro_uso_bandeja", "principal"},
    {"reparar", "principal"},
    {"sair_do_launcher", "principal"},
    {"texto_do_registro", "principal"},
    {"ver_link", "principal"},
    {"visao", "principal"},
};

// Keys that no window may call: framework operations other than the two, unknown names, and
// names that differ from a command only in case or form.
const std::vector<std::string> kNuncaAdmitidas = {
    "plugin:event|unlisten",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:window|start_dragging",
    "plugin:window|close",
    "plugin:app|name",
    "plugin:deep-link|get_current",
    "plugin:notification|notify",
    "desconhecido",
    "Visao",
    "visao ",
    "mini-estado",
    "plugin:app|visao",
    "",
};

// Checks two things. The resolved table's keys must match kTabela in order. Then every key is
// checked against each of four window labels.
TEST(Permissoes, CadaJanelaCadaChave) {
  const auto& tabela = tabela_resolvida();
  std::vector<std::string> chaves;
  // The keys are compared as vectors, not sets, so the table must yield them in this sorted order.
  // The "plugin:" keys fall among the plain names at 'p'.
  for (const auto& [chave, entradas] : tabela) chaves.push_back(chave);
  std::vector<std::string> esperadas;
  for (const auto& [chave, janela] : kTabela) esperadas.push_back(chave);
  EXPECT_EQ(chaves, esperadas);

  // "outra" and the empty label stand for windows that no capability names, so every key must
  // refuse them.
  for (const std::string janela : {"principal", "mini", "outra", ""}) {
    for (const auto& [chave, dona] : kTabela) {
      // The label fills both label arguments. The last argument is true here;
      // PaginaRemotaNuncaEAdmitida flips it to false and expects every key to be refused.
      const auto r = conferir_chamada(tabela, chave, janela, janela, true);
      if (janela == dona) {
        EXPECT_TRUE(r.ok()) << janela << " " << chave;
      } else {
        // ASSERT rather than EXPECT, so erro() is never read from a successful result.
        ASSERT_FALSE(r.ok()) << janela << " " << chave;
        // Another window's key gets the same text as an unknown key. For example, mini_estado from
        // "principal" gives "Command mini_estado not allowed by ACL".
        EXPECT_EQ(r.erro(), "Command " + chave + " not allowed by ACL");
      }
    }
    // These keys are refused for every label, including "principal" and "mini", which own real
    // commands.
    for (const auto& chave : kNuncaAdmitidas) {
      const auto r = conferir_chamada(tabela, chave, janela, janela, true);
      ASSERT_FALSE(r.ok()) << janela << " " << chave;
      EXPECT_EQ(r.erro(), "Command " + chave + " not allowed by ACL");
    }
  }
}

// Each key resolves to one entry with one window, local only and with no webview list. The counts
// are 31 for "principal" and 2 for "mini", the 33 rows of kTabela.
TEST(Permissoes, PrincipalTrintaEUmaMiniDuas) {
  std::map<std::string, int> por_janela;
  for (const auto& [chave, entradas] : tabela_resolvida()) {
    ASSERT_EQ(entradas.size(), 1u) << chave;
    ASSERT_EQ(entradas[0].janelas.size(), 1u) << chave;
    EXPECT_TRUE(entradas[0].local) << chave;
    EXPECT_TRUE(entradas[0].webviews.empty()) << chave;
    ++por_janela[entradas[0].janelas[0]];
  }
  EXPECT_EQ(por_janela, (std::map<std::string, int>{{"mini", 2}, {"principal", 31}}));
}

// With the last argument false, even the owning window is refused, and the refusal text does not
// change.
TEST(Permissoes, PaginaRemotaNuncaEAdmitida) {
  for (const auto& [chave, janela] : kTabela) {
    const auto r = conferir_chamada(tabela_resolvida(), chave, janela, janela, false);
    ASSERT_FALSE(r.ok()) << chave;
    EXPECT_EQ(r.erro(), "Command " + chave + " not allowed by ACL");
  }
}

TEST(Permissoes, ChaveDoFramework) {
  EXPECT_EQ(chave_do_framework("app", "version"), kChaveVersao);
  EXPECT_EQ(chave_do_framework("event", "listen"), kChaveOuvir);
}

// The 33 keys less the 2 "plugin:" keys leave 31 commands. Each has an allow- and a deny- entry,
// which gives 62.
TEST(Manifesto, PermitirENegarPorComando) {
  const auto m = manifesto_app();
  EXPECT_EQ(m.size(), 62u);
  for (const auto& [chave, janela] : kTabela) {
    if (chave.starts_with("plugin:")) continue;
    std::string k = chave;
    // Underscores become hyphens. For example, "abrir_pasta_do_registro" looks up
    // "allow-abrir-pasta-do-registro".
    for (char& c : k)
      if (c == '_') c = '-';
    const auto permitir = m.find("allow-" + k);
    const auto negar = m.find("deny-" + k);
    ASSERT_NE(permitir, m.end()) << k;
    ASSERT_NE(negar, m.end()) << k;
    EXPECT_EQ(permitir->second.permitir, std::vector<std::string>{chave});
    EXPECT_TRUE(permitir->second.negar.empty());
    EXPECT_EQ(negar->second.negar, std::vector<std::string>{chave});
    EXPECT_TRUE(negar->second.permitir.empty());
  }
  // Spells one multi-word name out in full, so a fault in the conversion loop above cannot hide a
  // missing entry.
  EXPECT_NE(m.find("allow-motivo-da-ultima-falha"), m.end());
}

// The principal capability's 31 permissions are the 29 plain commands plus the two core ones
// checked below. The mini capability has exactly its two commands.
TEST(Capacidades, PrincipalEMiniNestaOrdem) {
  const auto caps = capacidades();
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].identificador, "principal");
  EXPECT_EQ(caps[0].janelas, std::vector<std::string>{"principal"});
  EXPECT_EQ(caps[1].identificador, "mini");
  EXPECT_EQ(caps[1].janelas, std::vector<std::string>{"mini"});
  EXPECT_EQ(caps[1].permissoes,
            (std::vector<std::string>{"allow-mini-estado", "allow-mini-fechar"}));
  EXPECT_EQ(caps[0].permissoes.size(), 31u);
  const std::set<std::string> principal(caps[0].permissoes.begin(), caps[0].permissoes.end());
  EXPECT_TRUE(principal.count("core:app:allow-version"));
  EXPECT_TRUE(principal.count("core:event:allow-listen"));
  for (const auto& cap : caps) {
    EXPECT_TRUE(cap.so_local);
    // No capability may grant a deny- permission.
    for (const auto& p : cap.permissoes) EXPECT_FALSE(p.starts_with("deny-")) << p;
  }
}

}  // namespace
}  // namespace lirno::aplicacao
