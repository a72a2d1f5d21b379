// Tests: the URL parser against the reference table.
#include "nucleo/catalogo/url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace lirno::catalogo {
namespace {

// Loads the reference table from the test data folder named by LIRNO_DADOS_TESTE. A missing file
// gives an empty object. A parse error gives a discarded value, because exceptions are off.
// Neither throws, and both fail the is_object/contains check in the test as "unreadable".
nlohmann::json ler_referencia() {
  std::ifstream f(std::string(LIRNO_DADOS_TESTE) + "/url/referencia.json");
  if (!f) return nlohmann::json::object();
  std::stringstream ss;
  ss << f.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

// Domains that need international tables (non-ASCII, or an "xn--" label) are refused
// on purpose, where a browser would convert them.
bool dominio_internacional(const nlohmann::json& linha) {
  if (linha["falha"].get<bool>()) return false;
  const std::string protocolo = linha["protocol"];
  // The "protocol" field ends with ":", so the substr drops that last character ("https:" gives
  // "https"). Only special schemes go through the domain processing whose refusal is checked here.
  // For any other scheme, an "xn--" host is compared like every other row.
  if (!esquema_especial(protocolo.substr(0, protocolo.size() - 1))) return false;
  const std::string host = linha["hostname"];
  // rfind(…, 0) == 0 matches a leading "xn--" label, and find(".xn--") matches one after a dot
  // (for example "a.xn--b.com"). Either one marks the row as a refused international domain.
  return host.rfind("xn--", 0) == 0 || host.find(".xn--") != std::string::npos;
}

TEST(Url, ConcordaComATabelaDeReferencia) {
  const auto ref = ler_referencia();
  ASSERT_TRUE(ref.is_object() && ref.contains("tabela")) << "tabela de referência ilegível";
  const auto& tabela = ref["tabela"];
  // A floor on the row count, so a truncated or emptied table cannot pass by checking almost
  // nothing.
  ASSERT_GE(tabela.size(), 150u);
  int recusas_de_idn = 0;
  for (const auto& linha : tabela) {
    const std::string entrada = linha["entrada"];
    // dump() quotes and escapes the input, so tabs, spaces and control bytes show visibly in the
    // failure trace.
    SCOPED_TRACE("entrada: " + nlohmann::json(entrada).dump());
    // Rows with a "nota" were corrected by hand where node 20, which made the table,
    // predates the current URL Standard ("^" in paths, spaces ending an opaque path).
    SCOPED_TRACE(linha.value("nota", std::string()));
    const auto r = analisar_url(entrada);
    if (dominio_internacional(linha)) {
      EXPECT_FALSE(r.ok()) << "aceitou " << r->href();
      if (!r.ok()) {
        // Only the refusal kind is checked, and only when the parse did fail, so a wrong
        // acceptance is reported just once, by the line above.
        EXPECT_EQ(r.erro().tipo, TipoErro::UrlRecusada);
      }
      // Counted so the final check can confirm that the table still contains such rows.
      ++recusas_de_idn;
      continue;
    }
    if (linha["falha"].get<bool>()) {
      EXPECT_FALSE(r.ok()) << "aceitou " << r->href();
      continue;
    }
    // An ASSERT here stops the whole test on the first unexpected failure, so later rows go
    // unchecked until it passes.
    ASSERT_TRUE(r.ok()) << r.erro().texto;
    const Url& u = *r;
    EXPECT_EQ(u.href(), linha["href"].get<std::string>());
    EXPECT_EQ(u.protocolo(), linha["protocol"].get<std::string>());
    EXPECT_EQ(u.usuario, linha["username"].get<std::string>());
    EXPECT_EQ(u.senha, linha["password"].get<std::string>());
    // The table gives "" as the hostname of a URL without a host, so an absent host is compared as
    // empty text.
    EXPECT_EQ(u.tem_host() ? u.host : "", linha["hostname"].get<std::string>());
    EXPECT_EQ(u.porta_texto(), linha["port"].get<std::string>());
    EXPECT_EQ(u.caminho(), linha["pathname"].get<std::string>());
    EXPECT_EQ(u.busca(), linha["search"].get<std::string>());
    EXPECT_EQ(u.ancora(), linha["hash"].get<std::string>());

    // The serialization reads back to the same URL.
    const auto de_novo = analisar_url(u.href());
    // Parsing the serialization again must give back the same href. Otherwise the parser and the
    // serializer disagree.
    ASSERT_TRUE(de_novo.ok()) << de_novo.erro().texto;
    EXPECT_EQ(de_novo->href(), u.href());
  }
  // The table covers the refused international forms too.
  EXPECT_GE(recusas_de_idn, 2);
}

// Without its query and fragment a URL still reads back the same: the opaque path's
// last space before "?" or "#" is encoded, since a space ending the text is stripped.
TEST(Url, CaminhoOpacoSemConsultaNemFragmentoLeDeVolta) {
  const struct {
    std::string_view entrada;
    std::string_view caminho;
  } casos[] = {
      {"sc:a  ?x", "a %20"},   {"sc:a #x", "a%20"},    {"sc: ?", "%20"},
      {"sc:a \t?x", "a%20"},   {"sc:a\t?x", "a"},      {"sc:a b?x", "a b"},
      {"sc:a %20?x", "a %20"}, {"sc:a ?x #y", "a%20"}, {"sc:a  ", "a"},
  };
  // The table pairs each input with its parsed opaque path. For example, "sc:a  ?x" keeps the
  // first space and encodes the one right before "?", giving "a %20". A tab is removed, not
  // encoded, so "sc:a\t?x" gives "a". Trailing spaces with no "?" or "#" after them are stripped,
  // so "sc:a  " gives "a". The inner space in "a b" stays as it is.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    const auto r = analisar_url(c.entrada);
    ASSERT_TRUE(r.ok()) << r.erro().texto;
    EXPECT_EQ(r->caminho(), c.caminho);
    // A copy with no query and no fragment must parse back equal field by field. For example,
    // "sc:a %20" serializes the same way and reparses as "a %20", because the encoded space cannot
    // be stripped as trailing.
    Url sem = *r;
    sem.consulta.reset();
    sem.fragmento.reset();
    const auto de_novo = analisar_url(sem.href());
    ASSERT_TRUE(de_novo.ok()) << de_novo.erro().texto;
    EXPECT_EQ(*de_novo, sem) << sem.href();
  }
}

TEST(Url, TiposDeHost) {
  const struct {
    std::string_view entrada;
    TipoHost tipo;
    std::string_view host;
  } casos[] = {
      {"https://Exemplo.COM/", TipoHost::Dominio, "exemplo.com"},
      {"https://0x7f.1/", TipoHost::Ipv4, "127.0.0.1"},
      {"https://1.2.3.4./", TipoHost::Ipv4, "1.2.3.4"},
      {"https://[0:0::1]/", TipoHost::Ipv6, "[::1]"},
      {"lirno-launcher://Abrir?app=x", TipoHost::Opaco, "Abrir"},
      {"sc://1.2.3.4/", TipoHost::Opaco, "1.2.3.4"},
      {"sc:///x", TipoHost::Vazio, ""},
      {"file:///x", TipoHost::Vazio, ""},
      {"file://localhost/x", TipoHost::Vazio, ""},
      {"mailto:a@b", TipoHost::Nenhum, ""},
      {"sc:/x", TipoHost::Nenhum, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    const auto r = analisar_url(c.entrada);
    ASSERT_TRUE(r.ok()) << r.erro().texto;
    EXPECT_EQ(r->tipo_host, c.tipo);
    EXPECT_EQ(r->host, c.host);
  }
}

TEST(Url, ComponentesDeUmLinkProfundo) {
  // The scheme is lowercased, but the non-special host "Abrir" keeps its case. The "%2D" in the
  // query stays encoded. The "/" before "?" becomes the path.
  const auto r = analisar_url("LIRNO-LAUNCHER://Abrir/?app=meu%2Dapp#x");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->esquema, "lirno-launcher");
  EXPECT_FALSE(r->especial());
  EXPECT_EQ(r->host, "Abrir");
  EXPECT_FALSE(r->porta.has_value());
  ASSERT_TRUE(r->consulta.has_value());
  EXPECT_EQ(*r->consulta, "app=meu%2Dapp");
  ASSERT_TRUE(r->fragmento.has_value());
  EXPECT_EQ(*r->fragmento, "x");
  EXPECT_EQ(r->caminho(), "/");

  // An empty query and fragment are present, not absent, and serialize as such.
  const auto vazio = analisar_url("lirno-launcher://abrir?#");
  ASSERT_TRUE(vazio.ok());
  // Comparing against optional("") tells "present but empty" apart from nullopt.
  EXPECT_EQ(vazio->consulta, std::optional<std::string>(""));
  EXPECT_EQ(vazio->fragmento, std::optional<std::string>(""));
  EXPECT_EQ(vazio->href(), "lirno-launcher://abrir?#");
}

TEST(Url, PortaPadraoSomeEOutraFica) {
  const struct {
    std::string_view entrada;
    std::optional<std::uint16_t> porta;
  } casos[] = {
      {"https://a.com:443/", std::nullopt},
      {"https://a.com:0443/", std::nullopt},
      {"https://a.com:/", std::nullopt},
      {"http://a.com:443/", 443},
      {"https://a.com:0/", 0},
      {"https://a.com:65535/", 65535},
      {"wss://a.com:443/", std::nullopt},
      {"sc://a:443/", 443},
  };
  // A scheme's default port is stored as nullopt, even when written with a leading zero or left
  // empty. For https and wss that default is 443. http keeps 443 because its default differs. 0
  // and 65535 are the ends of the kept range. 65536 does not fit in 16 bits and is refused.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    const auto r = analisar_url(c.entrada);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->porta, c.porta);
  }
  EXPECT_FALSE(analisar_url("https://a.com:65536/").ok());
}

TEST(Url, RecusaTextoQueNaoEUtf8) {
  for (std::string_view ruim : {"https://a.com/\xff", "https://a.com/\xc3",
                                "https://a.com/\xed\xa0\x80", "https://a.com/\xc0\xaf"}) {
    // Each input ends in bytes that are not well-formed UTF-8. Each one must be refused as
    // UrlRecusada.
    const auto r = analisar_url(ruim);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().tipo, TipoErro::UrlRecusada);
  }
}

TEST(Url, HostSozinho) {
  EXPECT_EQ(analisar_host("[::ffff:1.2.3.4]", true)->texto, "[::ffff:102:304]");
  EXPECT_EQ(analisar_host("A%2eB", true)->texto, "a.b");
  EXPECT_EQ(analisar_host("A%2eB", false)->texto, "A%2eB");
  EXPECT_FALSE(analisar_host("a b", false).ok());
  EXPECT_FALSE(analisar_host("", true).ok());
  EXPECT_EQ(analisar_host("", false)->tipo, TipoHost::Vazio);
}

}  // namespace
}  // namespace lirno::catalogo
