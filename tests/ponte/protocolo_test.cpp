// Tests: the bridge's rules apart from WebKit: which addresses are ours and which key they
// name, types (the embedded files' among them) and the page policy, reading a call, the answer
// envelope, the one-shot answer, and the event text.
#include "src/ponte/protocolo.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/ativos/tabela.hpp"

namespace lirno::ponte {
namespace {

// Each case pairs an address with the key expected from chave_do_endereco, where nullopt means the
// address is not the app's. Scheme and host must match exactly and in the same letter case
// ("localhostx" and "LIRNO" fail). A host with no path yields no key, while a query or fragment is
// cut from the key.
TEST(ProtocoloDaPonte, EnderecosDoApp) {
  struct Caso {
    const char* uri;
    std::optional<std::string> chave;
  };
  const Caso casos[] = {
      {"lirno://localhost/index.html", "/index.html"},
      {"lirno://localhost/vendor/lirno-ui/lirno-ui.js", "/vendor/lirno-ui/lirno-ui.js"},
      {"lirno://localhost/mini.html?x=1#y", "/mini.html"},
      {"lirno://localhost/", "/"},
      {"lirno://localhost", std::nullopt},
      {"lirno://localhostx/index.html", std::nullopt},
      {"lirno://outro/index.html", std::nullopt},
      {"LIRNO://localhost/index.html", std::nullopt},
      {"https://localhost/index.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"file:///index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(chave_do_endereco(c.uri), c.chave) << c.uri;
    // endereco_do_app must agree with chave_do_endereco on every case: an address is the app's
    // exactly when it yields a key.
    EXPECT_EQ(endereco_do_app(c.uri), c.chave.has_value()) << c.uri;
  }
  // The reverse direction puts the scheme and host in front of a key to give the page's address.
  EXPECT_EQ(endereco_da_pagina("/mini.html"), "lirno://localhost/mini.html");
}

TEST(ProtocoloDaPonte, TiposEPolitica) {
  struct Caso {
    std::string_view chave, conteudo, tipo;
  };
  using namespace std::string_view_literals;
  // Known extensions map to fixed types. Without an extension the content is inspected: tab, CR,
  // LF, form feed and valid UTF-8 such as "versão" give UTF-8 text, while a NUL, an escape byte or
  // a byte run that is not valid UTF-8 gives octet-stream.
  const Caso casos[] = {
      {"/index.html", "<!doctype html>", "text/html"},
      {"/app.js", "", "text/javascript"},
      {"/estilo.css", "", "text/css"},
      {"/vendor/lirno-ui/icones.svg", "", "image/svg+xml"},
      {"/logos/launcher-icone.png", "\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"/fontes/outfit-latin-600-normal.woff2", "wOF2", "font/woff2"},
      {"/fontes/LICENCA-Outfit.txt", "", "text/plain"},
      // The extension decides, whatever the content.
      {"/x.png", "texto", "image/png"},
      // Without one, the content does.
      {"/vendor/lirno-ui/VERSAO", "0.3.5\n", "text/plain; charset=utf-8"},
      {"/LEIA", "versão\r\n\tdois\f", "text/plain; charset=utf-8"},
      {"/dados", "a\0b"sv, "application/octet-stream"},
      {"/dados", "\x1b[0m", "application/octet-stream"},
      {"/dados", "vers\xe3o", "application/octet-stream"},
      {"/dados.bin", "\xff\xfe", "application/octet-stream"},
  };
  for (const auto& c : casos) EXPECT_EQ(tipo_de_conteudo(c.chave, c.conteudo), c.tipo) << c.chave;
  // A key counts as a page by its .html extension, so a script under the same name does not.
  EXPECT_TRUE(e_pagina("/mini.html"));
  EXPECT_FALSE(e_pagina("/mini.js"));

  // politica_da_pagina appends each hash, space-separated and in order, to the script-src
  // directive only; default-src and style-src come back unchanged.
  const std::string_view politica = "default-src 'none'; script-src 'self'; style-src 'self'";
  const std::vector<std::string_view> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(politica_da_pagina(politica, hashes),
            "default-src 'none'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'");
  // With no hashes the policy is returned exactly as given.
  EXPECT_EQ(politica_da_pagina(politica, {}), politica);
}

// Every file the program carries is served with a type a page can use, none as bare bytes.
TEST(ProtocoloDaPonte, TiposDosArquivosEmbutidos) {
  // The embedded table is the program's real asset set, so adding a file whose extension and
  // content are both unknown fails this test.
  const ativos::TabelaAtivos& tabela = ativos::arquivos_ui();
  // A copy: the table hands out bytes by value, which a view would outlive.
  auto texto = [&](std::string_view chave) -> std::optional<std::string> {
    const auto bytes = tabela.obter(chave);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  };
  // Each listed entry must also be found by its own key through obter, so iteration and lookup
  // agree.
  for (const ativos::Arquivo& a : tabela.iterar()) {
    const auto conteudo = texto(a.chave);
    ASSERT_TRUE(conteudo) << a.chave;
    EXPECT_NE(tipo_de_conteudo(a.chave, *conteudo), "application/octet-stream") << a.chave;
  }
  // VERSAO has no extension, so this checks that the shipped bytes themselves pass the text test,
  // not only the literal used in TiposEPolitica.
  const auto versao = texto("/vendor/lirno-ui/VERSAO");
  ASSERT_TRUE(versao);
  EXPECT_EQ(tipo_de_conteudo("/vendor/lirno-ui/VERSAO", *versao), "text/plain; charset=utf-8");
}

TEST(ProtocoloDaPonte, LerChamada) {
  auto c = ler_chamada(R"({"cmd":"instalar","args":{"id":"a","confirmou":[]}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->comando, "instalar");
  EXPECT_EQ(c->argumentos, (nlohmann::json{{"id", "a"}, {"confirmou", nlohmann::json::array()}}));
  // A call without "args" gets an empty object, not null, so commands can read fields without a
  // null check.
  c = ler_chamada(R"({"cmd":"sair_do_launcher"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->argumentos, nlohmann::json::object());
  // Rejected: empty text, JSON that is not an object, a missing or non-string "cmd", and
  // unparsable text.
  for (const char* ruim : {"", "[]", "\"visao\"", R"({"args":{}})", R"({"cmd":7})", "{"})
    EXPECT_FALSE(ler_chamada(ruim)) << ruim;
}

TEST(ProtocoloDaPonte, EnvelopeDaResposta) {
  // Key order of the writer's text is kept.
  EXPECT_EQ(envelope(Valor{R"({"status":"valido","numero":3})"}),
            R"({"ok":{"status":"valido","numero":3}})");
  // Any valid JSON text, null included, goes under "ok" verbatim.
  EXPECT_EQ(envelope(Valor{"null"}), R"({"ok":null})");
  EXPECT_EQ(envelope(ErroObjeto{R"({"codigo":"em-uso","ids":[]})"}),
            R"({"erro":{"codigo":"em-uso","ids":[]}})");
  EXPECT_EQ(envelope(Texto{"Command x not allowed by ACL"}),
            R"({"texto":"Command x not allowed by ACL"})");
  // Texto is escaped as a JSON string, so quotes, backslashes and newlines cannot break the
  // envelope.
  EXPECT_EQ(envelope(Texto{"aspas \" e \\ e\nlinha"}), R"({"texto":"aspas \" e \\ e\nlinha"})");
  // A writer's text that is not JSON never reaches the page as a value.
  EXPECT_EQ(envelope(Valor{"{quebrado"}), R"({"texto":"the command's answer is not JSON"})");
  // A valid value followed by more text is also refused: the whole text must be one JSON value.
  EXPECT_EQ(envelope(Valor{"1} {"}), R"({"texto":"the command's answer is not JSON"})");
}

TEST(ProtocoloDaPonte, RespostaUmaSoVez) {
  std::vector<std::string> entregues;
  {
    Responder r([&](std::string e) { entregues.push_back(std::move(e)); });
    // A copy shares the once-only state with the original, so the first answer through either one
    // wins and the other returns false.
    Responder copia = r;
    EXPECT_TRUE(r.responder(Valor{"1"}));
    EXPECT_FALSE(copia.responder(Valor{"2"}));
  }
  // Destroying both holders after an answer adds nothing: only the first answer was delivered.
  EXPECT_EQ(entregues, (std::vector<std::string>{R"({"ok":1})"}));

  // Dropped unanswered: the call still ends, with a text.
  entregues.clear();
  {
    // Destroying the only unanswered holder delivers a fixed text, so the page's call never stays
    // pending.
    Responder r([&](std::string e) { entregues.push_back(std::move(e)); });
  }
  EXPECT_EQ(entregues,
            (std::vector<std::string>{R"({"texto":"the command ended without an answer"})"}));

  // Many threads race to answer: exactly one wins.
  std::atomic<int> entregas{0};
  Responder r([&](std::string) { ++entregas; });
  std::vector<std::thread> ts;
  // Each thread captures its own copy of r. All copies share one state, so only one delivery
  // happens despite the race.
  for (int i = 0; i < 8; ++i) ts.emplace_back([r] { (void)r.responder(Valor{"0"}); });
  for (auto& t : ts) t.join();
  // The count also shows that the losing copies, destroyed as their threads ended, added no
  // fallback text.
  EXPECT_EQ(entregas.load(), 1);
}

TEST(ProtocoloDaPonte, MensagemDeEvento) {
  auto m = mensagem_de_evento("entrada", R"({"acao":"abrir","id":"lntarso"})");
  ASSERT_TRUE(m);
  // The payload text is inserted as given, so its key order survives.
  EXPECT_EQ(*m, R"({"event":"entrada","payload":{"acao":"abrir","id":"lntarso"}})");
  m = mensagem_de_evento("catalogo-verificado", "null");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, R"({"event":"catalogo-verificado","payload":null})");
  // Names with an empty string, a space, a dot, a quote or a non-ASCII letter are refused; lines
  // below accept letters, digits, '/', ':', '_' and '-'.
  for (const char* nome : {"", "com espaço", "a.b", "x\"y", "ç"})
    EXPECT_FALSE(mensagem_de_evento(nome, "null")) << nome;
  for (const char* nome : {"etapa", "a/b:c_d-1"})
    EXPECT_TRUE(mensagem_de_evento(nome, "1")) << nome;
  // The payload must be one valid JSON value; empty text is not.
  EXPECT_FALSE(mensagem_de_evento("entrada", "{"));
  EXPECT_FALSE(mensagem_de_evento("entrada", ""));
}

}  // namespace
}  // namespace lirno::ponte
