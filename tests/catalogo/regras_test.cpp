// Tests: the catalog field rules.
#include "nucleo/catalogo/regras.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lirno::catalogo {
namespace {

// Hosts given to validar_url and validar_pacote. The match is on the whole host, so the bare
// parent domain is refused against this list.
const std::vector<std::string> kHosts{"baixar.lirno.com.br", "outro.lirno.com.br"};
// Domain list given to validar_link; here the bare domain itself is listed.
const std::vector<std::string> kDominios{"lirno.com.br"};

// The refusal's rule words, or nothing for an accepted address.
std::optional<std::string> palavras_de(const Resultado<void>& r, std::string_view endereco) {
  // An accepted address maps to nullopt, so the table can write nullopt for acceptance.
  if (r.ok()) return std::nullopt;
  EXPECT_EQ(r.erro().tipo, TipoErro::UrlRecusada);
  // A refusal text is expected to be the rule words, then ": ", then the unchanged address. The
  // check enforces that shape and strips the suffix, leaving only the words.
  const std::string sufixo = ": " + std::string(endereco);
  const std::string& t = r.erro().texto;
  // If the text does not end with the address, the whole text is returned after recording the
  // failure, so the table comparison fails as well and shows it.
  if (t.size() < sufixo.size() || t.compare(t.size() - sufixo.size(), sufixo.size(), sufixo) != 0) {
    ADD_FAILURE() << "o texto não termina com o endereço inteiro: " << t;
    return t;
  }
  return t.substr(0, t.size() - sufixo.size());
}

TEST(ValidarUrl, TabelaDeEnderecos) {
  const struct {
    std::string_view endereco;
    std::optional<std::string_view> palavras;
  } casos[] = {
      {"https://baixar.lirno.com.br/pacote.zip", std::nullopt},
      {"https://outro.lirno.com.br", std::nullopt},
      {"https://baixar.lirno.com.br:443/x", std::nullopt},
      {"https://baixar.lirno.com.br/caminho@x", std::nullopt},  // "@" in the path
      {"https://baixar.lirno.com.br?a@b", std::nullopt},
      {"https://baixar.lirno.com.br#[x]", std::nullopt},
      {"HTTPS://baixar.lirno.com.br/", "só https"},
      {"Https://baixar.lirno.com.br/", "só https"},
      {"http://baixar.lirno.com.br/", "só https"},
      {" https://baixar.lirno.com.br/", "só https"},
      {"https:/baixar.lirno.com.br/", "só https"},
      {"https://", "host"},
      {"https:///x", "host"},
      {"https://:443/", "host"},
      {"https://user@baixar.lirno.com.br/", "userinfo"},
      {"https://:@baixar.lirno.com.br/", "userinfo"},
      {"https://a@[::1]/", "userinfo"},  // "@" is looked for before "["
      {"https://[::1]/", "IP literal"},
      {"https://[::1]:8443/", "IP literal"},  // before the port
      {"https://baixar.lirno.com.br:/", "porta"},
      {"https://baixar.lirno.com.br:0443/", "porta"},
      {"https://baixar.lirno.com.br:8443/", "porta"},
      {"https://baixar.lirno.com.br:443 /", "porta"},
      {"https://baixar.lirno.com.br:443:443/",
       "host fora da lista"},  // only the last ":" is the port
      {"https://baixar.lirno.com.br./", "host"},
      {"https://1.2.3.4./", "host"},  // the trailing dot is tested before the digits
      {"https://baixar.lirno.com.br.:443/", "host"},
      {"https://bäixar.lirno.com.br/", "host"},
      {"https://127.0.0.1/", "IP literal"},
      {"https://2130706433/", "IP literal"},
      {"https://127.0.0.1:443/", "IP literal"},
      {"https://Baixar.lirno.com.br/", "host fora da forma normal"},
      {"https://baixar.lirno.com.BR:443/", "host fora da forma normal"},
      {"https://lirno.com.br/", "host fora da lista"},
      {"https://baixar.lirno.com.br.evil.com/", "host fora da lista"},
      {"https://baixar.lirno.com.br\\@evil.com/", "userinfo"},
      {"https://baixar.lirno.com.br\\.evil.com/", "host fora da lista"},
  };
  // A backslash is not a separator. In the "\\@" case the @ still comes before the first "/" and
  // reads as userinfo; in the "\\." case the rest stays part of a host that matches no listed one.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.endereco);
    const auto r = validar_url(c.endereco, kHosts);
    EXPECT_EQ(palavras_de(r, c.endereco), c.palavras);
  }
}

TEST(ValidarUrl, TextoDaRecusaTrazOEnderecoComoVeio) {
  const auto r = validar_url("https://baixar.lirno.com.br:0443/a b", kHosts);
  ASSERT_FALSE(r.ok());
  // The refusal repeats the input as given, including the space in its path, after the rule word.
  EXPECT_EQ(r.erro(), Erro(TipoErro::UrlRecusada, "porta: https://baixar.lirno.com.br:0443/a b"));
  // An empty host list refuses any host that passes the other checks.
  EXPECT_EQ(validar_url("https://x/", {}).erro().texto, "host fora da lista: https://x/");
}

// validar_link returns a normal form. An empty path becomes "/", an explicit :443 is dropped, "."
// and ".." segments resolve even when written as %2E or %2e, and non-ASCII characters are
// percent-encoded as their UTF-8 bytes.
TEST(ValidarLink, FormaNormal) {
  const struct {
    std::string_view link;
    std::string_view normal;
  } casos[] = {
      {"https://lirno.com.br", "https://lirno.com.br/"},
      {"https://lirno.com.br:443", "https://lirno.com.br/"},
      {"https://lirno.com.br:443/a?b#c", "https://lirno.com.br/a?b#c"},
      {"https://lirno.com.br/a/./b/../c/%2E%2e/d", "https://lirno.com.br/a/d"},
      {"https://lirno.com.br/\"a'`b\"?q=\"'`<>#\"`<>",
       "https://lirno.com.br/%22a'%60b%22?q=%22%27`%3C%3E#%22%60%3C%3E"},
      {"https://lirno.com.br/ação?é#ü", "https://lirno.com.br/a%C3%A7%C3%A3o?%C3%A9#%C3%BC"},
      {"https://lirno.com.br/a@b", "https://lirno.com.br/a@b"},
      {"https://lirno.com.br/a^b?^#^", "https://lirno.com.br/a%5Eb?^#^"},
  };
  // Escaping depends on the part. In the path, `"`, a backquote and ^ are encoded and ' is kept.
  // In the query, `"`, ', < and > are encoded, and the backquote and ^ are kept. In the fragment,
  // `"`, the backquote, < and > are encoded, and ' and ^ are kept.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.link);
    const auto r = validar_link(c.link, kDominios);
    ASSERT_TRUE(r.ok()) << r.erro().texto;
    EXPECT_EQ(*r, c.normal);
  }
}

TEST(ValidarLink, LimiteDeDuzentosCaracteres) {
  const std::string base = "https://lirno.com.br/";
  // The base is 21 characters, so com200 is exactly 200. One more "a" gives the generic refusal,
  // which carries no address.
  const std::string com200 = base + std::string(200 - base.size(), 'a');
  EXPECT_TRUE(validar_link(com200, kDominios).ok());
  const auto r = validar_link(com200 + "a", kDominios);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::UrlRecusada, "link com caractere ou tamanho inválido"));

  // Characters, not bytes: 200 two-byte characters fit.
  std::string acentos = base;
  while (acentos.size() - base.size() < 2 * (200 - base.size())) acentos += "é";
  // The loop stops when the added bytes reach 2 × 179 = 358, that is 179 é, giving 200 characters
  // in 379 bytes; one more é makes 201.
  EXPECT_TRUE(validar_link(acentos, kDominios).ok());
  EXPECT_FALSE(validar_link(acentos + "é", kDominios).ok());
}

TEST(ValidarLink, Recusas) {
  const std::string invalido = "link com caractere ou tamanho inválido";
  // These hosts are passed as the allowed list, so the address rule accepts them and only the
  // check on the parsed host can refuse them.
  const std::vector<std::string> estranhos{"0x7f.1", "lirno%2ecom%2ebr", "xn--9ca.com", "a%zz"};
  // Space, backslash, tab, DEL, the C1 range, bytes that are not UTF-8 and a NUL all get the
  // generic text. The 23-byte view keeps the NUL and the x after it. Refusals from the address
  // rule keep its words and the address.
  const struct {
    std::string_view link;
    std::string texto;
  } casos[] = {
      {"https://lirno.com.br/a b", invalido},
      {"https://lirno.com.br/a\\b", invalido},
      {"https://lirno.com.br/a\tb", invalido},
      {"https://lirno.com.br/\x7f", invalido},
      {"https://lirno.com.br/\xc2\x85", invalido},  // U+0085
      {"https://lirno.com.br/\xc2\x9f", invalido},  // U+009F
      {"https://lirno.com.br/\xff", invalido},      // not UTF-8
      {std::string_view("https://lirno.com.br/\0x", 23), invalido},
      {"https://user@lirno.com.br/", "userinfo: https://user@lirno.com.br/"},
      {"http://lirno.com.br/", "só https: http://lirno.com.br/"},
      {"https://lirno.com.br:8443/", "porta: https://lirno.com.br:8443/"},
      {"https://outro.com/", "host fora da lista: https://outro.com/"},
      // The address rule passes these hosts; the parsed host is what must be listed.
      {"https://0x7f.1/", "link com host fora da lista"},
      {"https://lirno%2ecom%2ebr/", "link com host fora da lista"},
      {"https://xn--9ca.com/", "link ilegível"},
      {"https://a%zz/", "link ilegível"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.link);
    const auto r = validar_link(c.link, estranhos);
    ASSERT_FALSE(r.ok()) << *r;
    EXPECT_EQ(r.erro(), Erro(TipoErro::UrlRecusada, c.texto));
  }
  // The U+00A0 no-break space is above the refused range.
  EXPECT_TRUE(validar_link("https://lirno.com.br/\xc2\xa0", kDominios).ok());
}

TEST(TextoValido, Casos) {
  // Texts must be nonempty, have no space at either end, already be in NFC, and carry at most
  // three combining marks per base character, with the count restarting at each base. maximo
  // counts characters, not bytes, so "ééé" at 6 bytes fits a maximum of 3.
  const struct {
    std::string_view texto;
    std::size_t maximo;
    bool valido;
  } casos[] = {
      {"Olá, mundo", 280, true},
      {"dois  espaços", 280, true},
      {"", 280, false},
      {"fim ", 280, false},
      {" início", 280, false},
      {"Ol\u00e1", 280, true},       // composed
      {"Ola\u0301", 280, false},     // decomposed: NFC composes it
      {"\u1100\u1161", 280, false},  // Hangul jamo that NFC composes
      {"x\u0301\u0302\u0303", 280, true},
      {"x\u0301\u0302\u0303\u0304", 280, false},
      {"x\u0301\u0302\u0303q\u0301", 280, true},  // the run restarts
      {"a\u00a0b", 280, false},                   // no-break space
      {"a\u00adb", 280, false},                   // soft hyphen
      {"a\u200bb", 280, false},                   // zero width space
      {"a\u202eb", 280, false},                   // bidirectional override
      {"a\u2066b", 280, false},
      {"a\u3000b", 280, false},
      {"a\ufe0fb", 280, false},  // variation selector
      {"a\ufeffb", 280, false},
      {"a\ue000b", 280, false},      // private use
      {"a\U000E0041b", 280, false},  // tag
      {"a\U000F0000b", 280, false},
      {"a\U0010FFFDb", 280, false},
      {"a\U0001F600b", 280, true},  // emoji
      {"linha\nquebrada", 280, false},
      {"tab\tx", 280, false},
      {"del\x7f", 280, false},
      {"a\x85", 280, false},  // not UTF-8
      {"ééé", 3, true},       // 6 bytes, 3 characters
      {"éééé", 3, false},
      {"abc", 3, true},
      {"abcd", 3, false},
      {"\u0600x", 280, false},
      {"x\u0891", 280, false},
      {"x\u180e", 280, false},
  };
  // Refused regardless of length: line breaks, tabs, DEL, non-UTF-8 bytes, no-break and
  // ideographic spaces, soft hyphen, zero-width and bidirectional controls, variation selectors,
  // U+FEFF, and private-use and tag code points. An emoji passes, and so do doubled inner spaces.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(texto_valido(c.texto, c.maximo), c.valido);
  }
}

TEST(ComponenteSeguro, Casos) {
  // Device names are refused in any case and with any extension, because the part before the first
  // dot is compared: "nul.tar.gz" fails, but "con .txt" passes since its stem is "con ". com0,
  // com10 and lpt0 pass.
  const struct {
    std::string_view nome;
    bool seguro;
  } casos[] = {
      {"con", false},
      {"CON", false},
      {"CON.txt", false},
      {"con.txt", false},
      {"nul.tar.gz", false},
      {"Lpt1.tar.gz", false},
      {"com9", false},
      {"lpt1", false},
      {"aux", false},
      {"prn.x", false},
      {"a~1", false},
      {"PROGRA~1", false},
      {"file.", false},
      {"nome ", false},
      {"a|b", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"a?b", false},
      {"a*b", false},
      {"", false},
      {".", false},
      {"..", false},
      {"a\x1f", false},
      {std::string_view("a\0b", 3), false},
      {"com10", true},
      {"com0", true},
      {"lpt0", true},
      {"conx", true},
      {"console", true},
      {"con .txt", true},
      {"a~b", true},
      {"a~", true},
      {"a~b~1", true},
      {"arquivo.txt", true},
      {"a/b", true},
      {"c:", true},
      {"a\\b", true},
      {"ação", true},
      {"a\x7f", true},
      {".oculto", true},
  };
  // A trailing dot or space, | < > " ? *, controls below 0x20, an empty name, ".", ".." and the
  // forms a~1 and PROGRA~1 are refused. "/", "\\" and ":" pass at this level, and
  // caminho_relativo_seguro refuses those forms instead.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.nome));
    EXPECT_EQ(componente_seguro(c.nome), c.seguro);
  }
  // The list's size is fixed at 22, so adding or removing a device name must also change this
  // check.
  EXPECT_EQ(NOMES_DE_DISPOSITIVO.size(), 22u);
}

TEST(CaminhoRelativoSeguro, Casos) {
  const struct {
    std::string_view caminho;
    bool seguro;
  } casos[] = {
      {"a/b", true},           {"app.exe", true},
      {"bin/x/app.exe", true}, {"/a", false},
      {"c:a", false},          {"a//b", false},
      {"a/", false},           {"a/./b", false},
      {"../a", false},         {"./a", false},
      {"a\\b", false},         {"", false},
      {"a/con/b", false},      {"a/b~1", false},
      {"a/b.", false},         {std::string_view("a\0b", 3), false},
  };
  // Only "/" separates pieces. A leading "/", a drive prefix, empty pieces from "//" or a trailing
  // "/", "." and ".." pieces, and a backslash all make the path unsafe. Each piece must also pass
  // componente_seguro, which is what refuses a/con/b and a/b~1.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.caminho));
    EXPECT_EQ(caminho_relativo_seguro(c.caminho), c.seguro);
  }
  // The piece rule alone does not look at ":" or a leading "/" as such.
  EXPECT_TRUE(componentes_seguros("c:a/b"));
  EXPECT_FALSE(componentes_seguros("/a"));
}

TEST(IdValido, Casos) {
  const struct {
    std::string_view id;
    bool valido;
  } casos[] = {
      {"a1", true},   {"a-", true},  {"a--b", true}, {"meu-app2", true}, {"a", false},
      {"1a", false},  {"-a", false}, {"Ab", false},  {"aB", false},      {"a_b", false},
      {"a b", false}, {"", false},   {"aé", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.id));
    // Ids start with a lowercase ASCII letter and continue with lowercase letters, digits or
    // hyphens; doubled and trailing hyphens are allowed.
    EXPECT_EQ(id_valido(c.id), c.valido);
  }
  // "a" plus 31 b's is 32 characters and passes; with 32 b's it is 33 characters and fails, so ids
  // run from 2 to 32 characters.
  EXPECT_TRUE(id_valido("a" + std::string(31, 'b')));
  EXPECT_FALSE(id_valido("a" + std::string(32, 'b')));
}

// Fixture: a package that passes as built, with caps of 1000 bytes downloaded and 5000 unpacked.
class ValidarPacote : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kTetoDownload = 1000;
  static constexpr std::uint64_t kTetoDescompactado = 5000;

  Pacote pacote() const {
    Pacote p;
    p.url = "https://baixar.lirno.com.br/app-1.0.0.zip";
    // 64 lowercase hex digits, the only form accepted for either hash.
    p.sha256 = std::string(64, 'a');
    p.tamanho = 10;
    p.tamanho_descompactado = 20;
    p.sha256_executavel = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Any text; validar_pacote is expected to leave the signature unexamined.
    p.assinatura = "não examinada aqui";
    p.executavel = "bin/app.exe";
    return p;
  }
  Resultado<void> validar(const Pacote& p) const {
    return validar_pacote(p, kHosts, kTetoDownload, kTetoDescompactado);
  }
};

TEST_F(ValidarPacote, AceitaOsLimitesInclusivosESemExecutavel) {
  EXPECT_TRUE(validar(pacote()).ok());
  auto p = pacote();
  // The caps are inclusive at both ends: sizes equal to the caps, or equal to 1, pass, and an
  // absent executavel is accepted.
  p.tamanho = kTetoDownload;
  p.tamanho_descompactado = kTetoDescompactado;
  p.executavel.reset();
  EXPECT_TRUE(validar(p).ok());
  p.tamanho = 1;
  p.tamanho_descompactado = 1;
  EXPECT_TRUE(validar(p).ok());
}

TEST_F(ValidarPacote, Recusas) {
  // An executavel that is present but empty is refused, unlike an absent one.
  const Erro inseguro = catalogo_invalido("executável do pacote com caminho inseguro");
  const Erro malformado = catalogo_invalido("sha256 malformado");
  const Erro teto = catalogo_invalido("tamanho fora do teto");
  // The checks run in the order address, executable path, hashes, sizes, and the first failure
  // decides. An http address with an emptied hash and zero size is therefore reported only as the
  // https refusal. Zero and cap + 1 both give the size error.
  const struct {
    const char* nome;
    void (*mudar)(Pacote&);
    Erro esperado;
  } casos[] = {
      {"url", [](Pacote& p) { p.url = "https://evil.com/x.zip"; },
       Erro(TipoErro::UrlRecusada, "host fora da lista: https://evil.com/x.zip")},
      {"exe absoluto", [](Pacote& p) { p.executavel = "/bin/app.exe"; }, inseguro},
      {"exe subindo", [](Pacote& p) { p.executavel = "../app.exe"; }, inseguro},
      {"exe vazio", [](Pacote& p) { p.executavel = ""; }, inseguro},
      {"hex maiúsculo", [](Pacote& p) { p.sha256[10] = 'A'; }, malformado},
      {"hex curto", [](Pacote& p) { p.sha256.pop_back(); }, malformado},
      {"hex longo", [](Pacote& p) { p.sha256 += "a"; }, malformado},
      {"não hex", [](Pacote& p) { p.sha256[0] = 'g'; }, malformado},
      {"exe hex maiúsculo", [](Pacote& p) { p.sha256_executavel[63] = 'F'; }, malformado},
      {"tamanho zero", [](Pacote& p) { p.tamanho = 0; }, teto},
      {"tamanho acima", [](Pacote& p) { p.tamanho = kTetoDownload + 1; }, teto},
      {"descompactado zero", [](Pacote& p) { p.tamanho_descompactado = 0; }, teto},
      {"descompactado acima", [](Pacote& p) { p.tamanho_descompactado = kTetoDescompactado + 1; },
       teto},
      // The first failing check decides.
      {"url antes do resto",
       [](Pacote& p) {
         p.url = "http://baixar.lirno.com.br/x.zip";
         p.sha256.clear();
         p.tamanho = 0;
       },
       Erro(TipoErro::UrlRecusada, "só https: http://baixar.lirno.com.br/x.zip")},
      {"exe antes do hash",
       [](Pacote& p) {
         // The backslash makes the path unsafe, and that is reported ahead of the emptied hash.
         p.executavel = "a\\b.exe";
         p.sha256.clear();
       },
       inseguro},
      {"hash antes do tamanho",
       [](Pacote& p) {
         // The empty executable hash counts as malformed and is reported before the zero size.
         p.sha256_executavel.clear();
         p.tamanho = 0;
       },
       malformado},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto p = pacote();
    c.mudar(p);
    const auto r = validar(p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), c.esperado);
  }
}

}  // namespace
}  // namespace lirno::catalogo
