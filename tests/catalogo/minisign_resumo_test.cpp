// Tests: verification over a digest taken piece by piece gives the same answers as the
// verification over the data itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/catalogo/minisign.hpp"
#include "tests/apoio/assinatura_teste.hpp"

namespace lirno::catalogo {
namespace {

using teste::assinar;
using teste::chave_de_teste;

// Checks that verifying over a ResumoMinisign digest, fed in pieces, gives the same answers as
// verifying over the data itself. The same outcome, comment and error text must come back. resumo
// feeds the data whole, byte by byte, or in pieces of 7 or 4096 bytes. Each case's expected result
// comes from verificar_assinatura over the full data. The roots test also checks that the digest
// form keeps the order of the root keys and the empty-roots message.
std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The digest of `dados` fed in pieces of `pedaco` bytes (0: all at once).
std::array<unsigned char, 64> resumo(std::string_view dados, std::size_t pedaco) {
  // somar may be called any number of times; concluir then gives the 64-byte digest once.
  ResumoMinisign r;
  if (pedaco == 0) {
    r.somar(bytes(dados));
  } else {
    // substr clamps the last piece. For 100,003 bytes at 4096 that piece is 100,003 − 24×4096 =
    // 1,699 bytes; at 7 it is a single byte.
    for (std::size_t i = 0; i < dados.size(); i += pedaco) r.somar(bytes(dados.substr(i, pedaco)));
  }
  return r.concluir();
}

TEST(MinisignResumo, MesmasRespostasQueAVerificacaoDosDados) {
  const auto chave = chave_de_teste(41);
  const auto outra = chave_de_teste(42);
  // 100,003 is a multiple of neither 7 nor 4096, so every piece size ends on a short piece.
  std::string dados(100'003, '\0');
  // The byte values come from i*131+7 truncated to char, which gives nonzero, varied content.
  for (std::size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>(i * 131 + 7);
  const std::string boa = assinar(chave, dados, "lirno id=editor versao=1.2.0");
  struct Caso {
    const char* nome;
    std::string chave;
    std::string assinatura;
    std::string dados;
  };
  const std::vector<Caso> casos = {
      {"aceita", chave.publica_base64, boa, dados},
      {"dados diferentes", chave.publica_base64, boa, dados.substr(1)},
      {"outra chave", outra.publica_base64, boa, dados},
      {"legado", chave.publica_base64, assinar(chave, dados, "c", true), dados},
      {"assinatura ilegível", chave.publica_base64, "lixo", dados},
      {"chave ilegível", "lixo", boa, dados},
      {"vazio", chave.publica_base64, assinar(chave, "", "vazio"), ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto esperado = verificar_assinatura(c.chave, c.assinatura, c.dados);
    for (std::size_t pedaco : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{7}}) {
      // Byte-by-byte feeding is skipped for data over 5,000 bytes, so among these cases only
      // "vazio" runs it.
      if (pedaco == 1 && c.dados.size() > 5000) continue;
      const auto r = verificar_assinatura_do_resumo(c.chave, c.assinatura, resumo(c.dados, pedaco));
      // Success must match first; then either the comments or the full errors, type and text, must
      // be equal.
      EXPECT_EQ(r.ok(), esperado.ok()) << pedaco;
      if (r.ok() && esperado.ok()) {
        EXPECT_EQ(*r, *esperado);
      } else if (!r.ok() && !esperado.ok()) {
        EXPECT_EQ(r.erro(), esperado.erro());
      }
    }
  }
}

TEST(MinisignResumo, RaizesEmOrdem) {
  const auto a = chave_de_teste(43);
  const auto b = chave_de_teste(44);
  const std::string dados = "catálogo";
  // Signed by b while a comes first in the list. The nine UTF-8 bytes of "catálogo" go in as three
  // pieces of 3.
  const std::string assinatura = assinar(b, dados, "catalogo");
  const std::vector<std::string> chaves = {a.publica_base64, b.publica_base64};
  auto r = verificar_com_raizes_do_resumo(chaves, assinatura, resumo(dados, 3));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "catalogo");
  const std::vector<std::string> so_a = {a.publica_base64};
  // With only a as a root, the digest form must fail with the same error as the data form.
  EXPECT_EQ(verificar_com_raizes_do_resumo(so_a, assinatura, resumo(dados, 0)).erro(),
            verificar_com_raizes(so_a, assinatura, dados).erro());
  // With no roots at all, the digest form gives the same message as the data form.
  EXPECT_EQ(verificar_com_raizes_do_resumo({}, assinatura, resumo(dados, 0)).erro(),
            Erro(TipoErro::AssinaturaRecusada, "nenhuma raiz configurada"));
}

}  // namespace
}  // namespace lirno::catalogo
