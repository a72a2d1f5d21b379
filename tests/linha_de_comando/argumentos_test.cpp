// Tests: the command-line readers and deep links, as tables of exact argument lists.
#include "src/linha_de_comando/argumentos.hpp"

#include <gtest/gtest.h>

namespace lirno::linha_de_comando {
namespace {

using A = Argumentos;
// Thirty-two lowercase hex characters. The post-update reader accepts exactly this length, and
// rejects one character fewer, one more, an uppercase letter, or a non-hex letter.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

std::optional<Entrada> pedido(Acao acao, std::string id) {
  return Entrada{acao, std::move(id), std::nullopt};
}

// A request printed for the failure messages.
std::string descrever(const std::optional<Entrada>& e) {
  // An absent request prints as "(nenhum)". Otherwise the text is action:id, followed by :error
  // when the request carries an error.
  if (!e) return "(nenhum)";
  return std::string(texto_da_acao(e->acao)) + ":" + e->id + (e->erro ? ":" + *e->erro : "");
}

// Action names match only in their exact lowercase form, with no case folding, trimming, prefix or
// dashes. entrada_se_valida returns the request unchanged when its flag is true and nothing when
// it is false.
TEST(Argumentos, Acoes) {
  EXPECT_EQ(ler_acao("abrir"), Acao::Abrir);
  EXPECT_EQ(ler_acao("atualizar"), Acao::Atualizar);
  for (const char* t : {"", "Abrir", "abrir ", "atualiza", "--abrir"})
    EXPECT_FALSE(ler_acao(t).has_value()) << t;
  EXPECT_EQ(texto_da_acao(Acao::Abrir), "abrir");
  EXPECT_EQ(texto_da_acao(Acao::Atualizar), "atualizar");
  EXPECT_EQ(entrada_se_valida(false, *pedido(Acao::Abrir, "x")), std::nullopt);
  EXPECT_EQ(entrada_se_valida(true, *pedido(Acao::Abrir, "x")), pedido(Acao::Abrir, "x"));
}

TEST(Argumentos, LinksProfundos) {
  const std::string base = "lirno-launcher://abrir?app=editor";
  // Exactly 200 bytes: still read; one more and it is never parsed.
  const std::string no_teto = base + std::string(kTetoDoLink - base.size(), '&');
  struct Caso {
    std::string link;
    std::optional<Entrada> esperado;
  };
  // Taken together, the cases show these rules. The scheme is case-insensitive, but the host must
  // be the exact lowercase action. The path may be only empty or "/". There must be no user, no
  // port number and no non-empty fragment. The query must hold exactly one "app" pair, with names
  // and values percent-decoded, and the id must be lowercase.
  const Caso casos[] = {
      {base, pedido(Acao::Abrir, "editor")},
      {"lirno-launcher://atualizar?app=editor", pedido(Acao::Atualizar, "editor")},
      {"lirno-launcher://abrir/?app=editor", pedido(Acao::Abrir, "editor")},
      {"LIRNO-Launcher://abrir?app=editor", pedido(Acao::Abrir, "editor")},  // scheme lower-cased
      {"lirno-launcher://abrir?&app=editor&&", pedido(Acao::Abrir, "editor")},
      {"lirno-launcher://abrir?app=%65ditor-2", pedido(Acao::Abrir, "editor-2")},
      {"lirno-launcher://abrir?ap%70=editor", pedido(Acao::Abrir, "editor")},  // names decoded
      {no_teto, pedido(Acao::Abrir, "editor")},
      {no_teto + "&", std::nullopt},
      // Pinned: an empty port is no port; a tab anywhere is dropped before parsing.
      {"lirno-launcher://abrir:?app=editor", pedido(Acao::Abrir, "editor")},
      {"lirno-launcher://ab\trir?app=edi\ttor", pedido(Acao::Abrir, "editor")},
      // Pinned: an empty fragment is a fragment; a percent-encoded host stays encoded, so
      // it names no action; a piece "=" is a pair with an empty name.
      {base + "#", std::nullopt},
      {"lirno-launcher://%61brir?app=editor", std::nullopt},
      {base + "&=", std::nullopt},
      {"lirno-launcher://ABRIR?app=editor", std::nullopt},
      {"lirno-launcher://Abrir?app=editor", std::nullopt},
      {"lirno-launcher://abrir?app=editor&x=1", std::nullopt},
      {"lirno-launcher://abrir?app=editor&app=editor", std::nullopt},
      {"lirno-launcher://abrir?app=editor&app", std::nullopt},
      {"lirno-launcher://abrir/x?app=editor", std::nullopt},
      {"lirno-launcher://abrir//?app=editor", std::nullopt},
      {base + "#x", std::nullopt},
      {"lirno-launcher://u@abrir?app=editor", std::nullopt},
      {"lirno-launcher://:p@abrir?app=editor", std::nullopt},
      {"lirno-launcher://abrir:1?app=editor", std::nullopt},
      {"lirno-launcher://abrir:0?app=editor", std::nullopt},
      {"lirno-launcher:abrir?app=editor", std::nullopt},  // no host without the slashes
      {"lirno-launcher:///abrir?app=editor", std::nullopt},
      {"lirno-launcher://abrir", std::nullopt},
      {"lirno-launcher://abrir?", std::nullopt},
      {"lirno-launcher://abrir?app", std::nullopt},
      {"lirno-launcher://abrir?app=", std::nullopt},
      {"lirno-launcher://abrir?app=Editor", std::nullopt},
      {"lirno-launcher://abrir?app=editor+", std::nullopt},  // "+" is a space
      {"lirno-launcher://abrir?APP=editor", std::nullopt},
      {"lirno-launcher://fechar?app=editor", std::nullopt},
      {"lirno://abrir?app=editor", std::nullopt},
      {"https://abrir/?app=editor", std::nullopt},
      {"abrir?app=editor", std::nullopt},
  };
  // Each link is checked twice: parsed directly, and found by the list reader when it is the only
  // argument after the program's path.
  for (const Caso& c : casos) {
    EXPECT_EQ(ler_link(c.link), c.esperado) << c.link << " -> " << descrever(ler_link(c.link));
    // The same link as the only argument after the program's path.
    EXPECT_EQ(extrair_entrada(A{"lnlauncher-app.exe", c.link}), c.esperado) << c.link;
  }
}

TEST(Argumentos, PrimeiroPedidoDaLista) {
  struct Caso {
    A lista;
    std::optional<Entrada> esperado;
  };
  const std::string link = "lirno-launcher://atualizar?app=link";
  // The first request in the list wins, whether it is a flag pair or a valid link. The reader
  // skips unknown arguments such as "--bandeja" and "--silencioso", and flags are matched as exact
  // whole arguments.
  const Caso casos[] = {
      {{"p", "--abrir", "editor"}, pedido(Acao::Abrir, "editor")},
      {{"p", "--atualizar", "editor"}, pedido(Acao::Atualizar, "editor")},
      {{"p", "--bandeja", "x", "--abrir", "editor", "--silencioso"}, pedido(Acao::Abrir, "editor")},
      {{"p", "--atualizar", "um", "--abrir", "dois"}, pedido(Acao::Atualizar, "um")},
      {{"p", link, "--abrir", "editor"}, pedido(Acao::Atualizar, "link")},
      {{"p", "--abrir", "editor", link}, pedido(Acao::Abrir, "editor")},
      // A flag without a usable id ends the search, even before a valid link.
      {{"p", "--abrir"}, std::nullopt},
      {{"p", "--abrir", "Editor", link}, std::nullopt},
      {{"p", "--abrir", "--atualizar", "editor"}, std::nullopt},
      // An invalid link does not stop the search.
      {{"p", "lirno-launcher://abrir?app=X", "--abrir", "editor"}, pedido(Acao::Abrir, "editor")},
      {{"p", "--ABRIR", "editor"}, std::nullopt},
      {{"p", "-abrir", "editor"}, std::nullopt},
      {{"p", "--abrir=editor"}, std::nullopt},
      {{"p", "abrir", "editor"}, std::nullopt},
      // The program's path is never a request.
      {{link}, std::nullopt},
      {{"--abrir", "editor"}, std::nullopt},
      {{}, std::nullopt},
  };
  // texto joins the list with spaces only for the failure message.
  for (const Caso& c : casos) {
    std::string texto;
    for (const auto& a : c.lista) texto += a + " ";
    EXPECT_EQ(extrair_entrada(c.lista), c.esperado)
        << texto << "-> " << descrever(extrair_entrada(c.lista));
  }
}

TEST(Argumentos, AtualizarApp) {
  struct Caso {
    A args;
    std::optional<std::string> esperado;
  };
  // The list must begin with "--atualizar-app" and a lowercase id. After that it may hold nothing,
  // or exactly "--esperar-pid" and a run of 1 to 10 decimal digits. So "1234567890" passes, while
  // an 11-digit, empty, signed or non-digit value fails, as does anything extra.
  const Caso casos[] = {
      {{"--atualizar-app", "editor"}, "editor"},
      {{"--atualizar-app", "editor", "--esperar-pid", "4242"}, "editor"},
      {{"--atualizar-app", "editor", "--esperar-pid", "1234567890"}, "editor"},
      {{"--atualizar-app", "editor", "--esperar-pid", "12345678901"}, std::nullopt},
      {{"--atualizar-app", "editor", "--esperar-pid", ""}, std::nullopt},
      {{"--atualizar-app", "editor", "--esperar-pid", "-1"}, std::nullopt},
      {{"--atualizar-app", "editor", "--esperar-pid", "12a"}, std::nullopt},
      {{"--atualizar-app", "editor", "--esperar-pid"}, std::nullopt},
      {{"--atualizar-app", "editor", "--silencioso"}, std::nullopt},
      {{"--atualizar-app", "editor", "--outro", "12"}, std::nullopt},
      {{"--atualizar-app", "editor", "--esperar-pid", "1", "x"}, std::nullopt},
      {{"--atualizar-app", "Editor"}, std::nullopt},
      {{"--atualizar-app"}, std::nullopt},
      {{"--bandeja", "--atualizar-app", "editor"}, std::nullopt},
      {{"--atualizar", "editor"}, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ler_atualizar_app(c.args), c.esperado) << ::testing::PrintToString(c.args);
}

TEST(Argumentos, DesinstalarApp) {
  struct Caso {
    A args;
    std::optional<PedidoDesinstalarApp> esperado;
  };
  // "--desinstalar-app" must come first, followed by an id and, optionally, only "--silencioso",
  // which sets the silent field to true. The one-letter id "e" is rejected, as is a flag given in
  // place of the id.
  const Caso casos[] = {
      {{"--desinstalar-app", "editor"}, PedidoDesinstalarApp{"editor", false}},
      {{"--desinstalar-app", "editor", "--silencioso"}, PedidoDesinstalarApp{"editor", true}},
      {{"--desinstalar-app", "editor", "--silencioso", "x"}, std::nullopt},
      {{"--silencioso", "--desinstalar-app", "editor"}, std::nullopt},
      {{"--desinstalar-app", "editor", "--bandeja"}, std::nullopt},
      {{"--desinstalar-app", "e"}, std::nullopt},
      {{"--desinstalar-app", "--silencioso"}, std::nullopt},
      {{"--desinstalar-app"}, std::nullopt},
      {{"--desinstalar", "editor"}, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ler_desinstalar_app(c.args), c.esperado) << ::testing::PrintToString(c.args);
}

TEST(Argumentos, Tela) {
  struct Caso {
    A args;
    std::optional<std::string> esperado;
  };
  const std::string vinte_e_quatro(24, 'a');
  // The value may be empty or up to 24 characters of lowercase letters and hyphens. Digits,
  // underscores, uppercase letters and a 25th character are all rejected.
  const Caso casos[] = {
      {{"--tela", "boas-vindas"}, "boas-vindas"},
      {{"--bandeja", "--tela", "fim", "x"}, "fim"},
      {{"--tela", vinte_e_quatro}, vinte_e_quatro},
      {{"--tela", vinte_e_quatro + "b"}, std::nullopt},
      {{"--tela", ""}, ""},
      {{"--tela", "Fim"}, std::nullopt},
      {{"--tela", "fim2"}, std::nullopt},
      {{"--tela", "fim_"}, std::nullopt},
      {{"--tela"}, std::nullopt},
      // Only the first "--tela" counts, good or bad.
      {{"--tela", "X", "--tela", "fim"}, std::nullopt},
      {{"--tela", "fim", "--tela", "X"}, "fim"},
      {{"--tela=fim"}, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ler_tela(c.args), c.esperado) << ::testing::PrintToString(c.args);
}

TEST(Argumentos, PosAtualizacao) {
  struct Caso {
    A args;
    std::optional<PosAtualizacao> esperado;
  };
  const std::string t = kToken;
  // The flag may appear anywhere, and arguments after its two values are ignored. The version must
  // be three dot-separated numbers with no leading zero and no prefix, so "0.10.3" passes while
  // "1.2", "01.2.0" and "v1.2.0" fail. Only the first occurrence of the flag is read.
  const Caso casos[] = {
      {{"--pos-atualizacao", "1.2.0", t}, PosAtualizacao{"1.2.0", t}},
      {{"--bandeja", "--pos-atualizacao", "0.10.3", t, "x"}, PosAtualizacao{"0.10.3", t}},
      {{"--pos-atualizacao", "1.2.0", t.substr(1)}, std::nullopt},
      {{"--pos-atualizacao", "1.2.0", t + "0"}, std::nullopt},
      {{"--pos-atualizacao", "1.2.0", "0123456789ABCDEF0123456789abcdef"}, std::nullopt},
      {{"--pos-atualizacao", "1.2.0", "0123456789abcdeg0123456789abcdef"}, std::nullopt},
      {{"--pos-atualizacao", "1.2", t}, std::nullopt},
      {{"--pos-atualizacao", "01.2.0", t}, std::nullopt},
      {{"--pos-atualizacao", "v1.2.0", t}, std::nullopt},
      {{"--pos-atualizacao", "1.2.0"}, std::nullopt},
      {{"--pos-atualizacao", "x", t, "--pos-atualizacao", "1.2.0", t}, std::nullopt},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ler_pos_atualizacao(c.args), c.esperado) << ::testing::PrintToString(c.args);
}

TEST(Argumentos, FormasExatas) {
  // The version request is accepted only as exactly "--versao" and a path, with nothing before or
  // after.
  EXPECT_EQ(ler_pedido_de_versao({"--versao", "v.txt"}), std::filesystem::path("v.txt"));
  EXPECT_EQ(ler_pedido_de_versao({"--versao", "v.txt", "x"}), std::nullopt);
  EXPECT_EQ(ler_pedido_de_versao({"x", "--versao", "v.txt"}), std::nullopt);
  EXPECT_EQ(ler_pedido_de_versao({"--versao"}), std::nullopt);
  // A removal request needs the flag to be the only argument.
  EXPECT_TRUE(pede_remover_programas({"--remover-programas"}));
  EXPECT_FALSE(pede_remover_programas({"--remover-programas", "--silencioso"}));
  EXPECT_FALSE(pede_remover_programas({"--silencioso", "--remover-programas"}));
  EXPECT_FALSE(pede_remover_programas({}));
  // tem_argumento compares whole arguments, so neither "--desinstalar-app" nor "--desinstalar=x"
  // matches "--desinstalar".
  EXPECT_TRUE(tem_argumento({"a", "--desinstalar", "b"}, "--desinstalar"));
  EXPECT_FALSE(tem_argumento({"--desinstalar-app", "--desinstalar=x"}, "--desinstalar"));
}

}  // namespace
}  // namespace lirno::linha_de_comando
