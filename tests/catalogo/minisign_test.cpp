// Tests: minisign key and signature decoding and verification.
#include "nucleo/catalogo/minisign.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/apoio/assinatura_teste.hpp"

namespace lirno::catalogo {
namespace {

using teste::assinar;
using teste::chave_de_teste;
using teste::ChaveTeste;
using teste::partes_assinadas;
using teste::PartesAssinatura;

// Tests the decoding of minisign public keys and signature texts, and verification that returns
// the trusted comment. All keys are deterministic ones from chave_de_teste. The tests cover
// equivalent spellings that must be accepted and a trusted comment returned untouched. They also
// cover empty and 24 MiB data, and a table that maps each bad input to one exact refusal text.
// Legacy refusal, the raw decoded fields, verification against several roots, and key
// reproducibility are covered too. Refusal texts are the verifier's constants, with a "chave
// ilegível: " or "assinatura ilegível: " prefix for decoding failures.
const std::string kDados = "{\"numero\": 7, \"apps\": []}\n";

std::string ilegivel_chave(std::string_view descricao) {
  return "chave ilegível: " + std::string(descricao);
}
std::string ilegivel_assinatura(std::string_view descricao) {
  return "assinatura ilegível: " + std::string(descricao);
}

// An ASSERT inside this helper returns from the helper only. On a wrong acceptance the message
// shows the comment that came back.
void espera_recusa(const Resultado<std::string>& r, std::string_view texto) {
  ASSERT_FALSE(r.ok()) << "aceitou, comentário: " << r.valor();
  EXPECT_EQ(r.erro().tipo, TipoErro::AssinaturaRecusada);
  EXPECT_EQ(r.erro().texto, texto);
}

// The lines of a signature text, to rebuild it with one line changed.
std::vector<std::string> linhas_de(const std::string& texto) {
  // Splits at each line feed and drops it, so a well-formed signature gives exactly four lines.
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const std::size_t fim = texto.find('\n', inicio);
    linhas.push_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return linhas;
}

// The separator also follows the last line, so juntar(linhas) rebuilds the signature text with its
// final line feed.
std::string juntar(const std::vector<std::string>& linhas, std::string_view fim = "\n") {
  std::string texto;
  for (const auto& l : linhas) texto += l + std::string(fim);
  return texto;
}

std::string base64_de(std::string_view bytes) {
  return teste::base64({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// A key text with its raw bytes changed by `mudar`.
template <class F>
std::string chave_alterada(const ChaveTeste& chave, F mudar) {
  // The raw key is "Ed", the id and the public key, 42 bytes in all, as the 41- and 43-byte cases
  // below assume; its Base64 is 56 letters.
  std::string bruto = "Ed";
  bruto.append(chave.id.begin(), chave.id.end());
  bruto.append(chave.publica.begin(), chave.publica.end());
  mudar(bruto);
  return base64_de(bruto);
}

class Minisign : public ::testing::Test {
 protected:
  // Three distinct keys from seeds 1, 2 and 3, rebuilt for each test.
  const ChaveTeste a_ = chave_de_teste(1);
  const ChaveTeste b_ = chave_de_teste(2);
  const ChaveTeste c_ = chave_de_teste(3);
};

TEST_F(Minisign, AssinaturaCorretaDevolveOComentarioConfiavel) {
  const auto r = verificar_assinatura(a_.publica_base64, assinar(a_, kDados, "catalogo"), kDados);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(*r, "catalogo");

  const std::string comentario = "lirno id=editor versao=1.2.3";
  const auto pacote =
      verificar_assinatura(a_.publica_base64, assinar(a_, kDados, comentario), kDados);
  ASSERT_TRUE(pacote.ok()) << pacote.erro().texto;
  EXPECT_EQ(*pacote, comentario);
}

TEST_F(Minisign, FormasEquivalentesDoMesmoTextoSaoAceitas) {
  const std::string assinatura = assinar(a_, kDados, "catalogo");
  PartesAssinatura crlf = partes_assinadas(a_, kDados, "catalogo");
  // Every line ends in CR LF instead of LF.
  crlf.fim_de_linha = "\r\n";
  std::string sem_fim_final = assinatura;
  // Only the final line feed is dropped.
  sem_fim_final.pop_back();
  PartesAssinatura linha_1_vazia = partes_assinadas(a_, kDados, "catalogo");
  // An empty untrusted comment line must still keep its place as line one.
  linha_1_vazia.linha_nao_confiavel.clear();
  // Changing the second byte gives the key algorithm "ED", which must be accepted like "Ed".
  const std::string chave_ed_maiusculo = chave_alterada(a_, [](std::string& b) { b[1] = 'D'; });

  struct Caso {
    const char* nome;
    std::string chave;
    std::string assinatura;
  };
  const Caso casos[] = {
      {"chave com quebra de linha no fim", a_.publica_base64 + "\n", assinatura},
      {"chave com CRLF e brancos em volta", " \t" + a_.publica_base64 + " \r\n", assinatura},
      {"chave de algoritmo ED", chave_ed_maiusculo, assinatura},
      {"assinatura com CRLF", a_.publica_base64, crlf.texto()},
      {"assinatura sem quebra de linha final", a_.publica_base64, sem_fim_final},
      {"linhas depois da quarta", a_.publica_base64, assinatura + "lixo\nmais lixo sem fim"},
      {"comentário não confiável vazio", a_.publica_base64, linha_1_vazia.texto()},
  };
  for (const auto& caso : casos) {
    const auto r = verificar_assinatura(caso.chave, caso.assinatura, kDados);
    ASSERT_TRUE(r.ok()) << caso.nome << ": " << r.erro().texto;
    EXPECT_EQ(*r, "catalogo") << caso.nome;
  }
}

TEST_F(Minisign, ComentarioConfiavelVoltaComoEstaSemAparar) {
  // Leading and trailing blanks, an empty comment, a tab and double blanks must all come back byte
  // for byte. Only the line ending itself is removed, with both LF and CR LF.
  const std::string comentarios[] = {"catalogo ", " catalogo", "", "catálogo\tcom tab",
                                     "dois  brancos  "};
  for (const auto& comentario : comentarios) {
    for (const char* fim : {"\n", "\r\n"}) {
      PartesAssinatura partes = partes_assinadas(a_, kDados, comentario);
      partes.fim_de_linha = fim;
      const auto r = verificar_assinatura(a_.publica_base64, partes.texto(), kDados);
      ASSERT_TRUE(r.ok()) << "[" << comentario << "] " << r.erro().texto;
      EXPECT_EQ(*r, comentario);
    }
  }
}

TEST_F(Minisign, DadosVaziosEGrandesSaoVerificadosNoLugar) {
  const auto vazio = verificar_assinatura(a_.publica_base64, assinar(a_, "", "vazio"), "");
  ASSERT_TRUE(vazio.ok()) << vazio.erro().texto;
  EXPECT_EQ(*vazio, "vazio");

  // 24u << 20 is 25,165,824 bytes, 24 MiB.
  std::vector<unsigned char> grande(24u << 20);
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<unsigned char>(i * 131);
  const std::string assinatura = assinar(a_, grande, "pacote");
  const auto r = verificar_assinatura(a_.publica_base64, assinatura, grande);
  ASSERT_TRUE(r.ok()) << r.erro().texto;
  EXPECT_EQ(*r, "pacote");

  // Flipping one bit of the last byte is enough to fail verification over the large data.
  grande.back() ^= 1;
  espera_recusa(verificar_assinatura(a_.publica_base64, assinatura, grande), kVerificacaoFalhou);
}

TEST_F(Minisign, CadaFalhaTemSeuTexto) {
  const std::string boa = assinar(a_, kDados, "catalogo");
  const auto linhas = linhas_de(boa);
  ASSERT_EQ(linhas.size(), 4u);
  // Copies the four good lines, replaces line i, and joins them with line feeds.
  auto com_linha = [&](std::size_t i, const std::string& nova) {
    auto l = linhas;
    l[i] = nova;
    return juntar(l);
  };
  // Builds a signature from the decoded parts with one field changed, for changes that a line edit
  // cannot express.
  auto partes_com = [&](auto mudar) {
    PartesAssinatura p = partes_assinadas(a_, kDados, "catalogo");
    mudar(p);
    return p.texto();
  };
  // Base64 whose padding bits are not zero: the same bytes, another spelling.
  std::string global_nao_canonico = linhas[3];
  ASSERT_EQ(global_nao_canonico.substr(global_nao_canonico.size() - 2), "==");
  char& ultimo = global_nao_canonico[global_nao_canonico.size() - 3];
  // With one byte left over, the last data letter is one of A, Q, g, w (low bits zero).
  ASSERT_NE(std::string_view("AQgw").find(ultimo), std::string_view::npos);
  // The 64-byte global signature has one byte left over (64 = 3×21 + 1), so it takes two '='
  // signs. Raising its last letter, for example 'A' to 'B', sets a padding bit.
  ++ultimo;

  struct Caso {
    const char* nome;
    std::string chave;
    std::string assinatura;
    std::string dados;
    std::string texto;
  };
  const std::string ka = a_.publica_base64;
  const Caso casos[] = {
      // The key text.
      {"chave vazia", "", boa, kDados, ilegivel_chave(kCodificacaoInvalida)},
      {"chave com caractere fora do Base64", "!" + ka.substr(1), boa, kDados,
       ilegivel_chave(kCodificacaoInvalida)},
      {"chave de 41 bytes", chave_alterada(a_, [](std::string& b) { b.pop_back(); }), boa, kDados,
       ilegivel_chave(kCodificacaoInvalida)},
      {"chave de 43 bytes", chave_alterada(a_, [](std::string& b) { b.push_back('x'); }), boa,
       kDados, ilegivel_chave(kCodificacaoInvalida)},
      {"chave com quebra de linha no meio", ka.substr(0, 20) + "\n" + ka.substr(20), boa, kDados,
       ilegivel_chave(kCodificacaoInvalida)},
      {"arquivo .pub inteiro como chave", a_.arquivo_publico(), boa, kDados,
       ilegivel_chave(kCodificacaoInvalida)},
      {"chave de outro algoritmo", chave_alterada(a_, [](std::string& b) { b[0] = 'X'; }), boa,
       kDados, ilegivel_chave(kAlgoritmoNaoSuportado)},
      {"chave ilegível vem antes da assinatura ilegível", "xyz", "lixo", kDados,
       ilegivel_chave(kCodificacaoInvalida)},
      // The signature text.
      {"assinatura vazia", ka, "", kDados, ilegivel_assinatura(kCodificacaoInvalida)},
      {"só a primeira linha", ka, linhas[0] + "\n", kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"três linhas", ka, juntar({linhas[0], linhas[1], linhas[2]}), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"quarta linha vazia", ka, com_linha(3, ""), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 2 fora do Base64", ka, com_linha(1, "*" + linhas[1].substr(1)), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 2 com branco no fim", ka, com_linha(1, linhas[1] + " "), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 2 sem o preenchimento", ka, com_linha(1, linhas[1].substr(0, linhas[1].size() - 1)),
       kDados, ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 2 de 73 bytes", ka, com_linha(1, base64_de(std::string(73, 'E'))), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 2 de 75 bytes", ka, com_linha(1, base64_de("ED" + std::string(73, 'x'))), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"algoritmo da assinatura desconhecido", ka, partes_com([](PartesAssinatura& p) {
         // "EE" is neither signature algorithm, so decoding refuses it as not supported.
         p.algoritmo = {'E', 'E'};
       }),
       kDados, ilegivel_assinatura(kAlgoritmoNaoSuportado)},
      {"linha 3 sem o prefixo", ka, com_linha(2, "catalogo"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 3 sem o branco do prefixo", ka, com_linha(2, "trusted comment:catalogo"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 3 com prefixo em maiúscula", ka, com_linha(2, "Trusted comment: catalogo"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 4 fora do Base64", ka, com_linha(3, linhas[3].substr(1) + "$"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 4 de 63 bytes", ka, com_linha(3, base64_de(std::string(63, 'g'))), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linha 4 com bits de preenchimento", ka, com_linha(3, global_nao_canonico), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"linhas separadas só por CR", ka, juntar(linhas, "\r"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      {"CR sozinho no fim da linha 2", ka, com_linha(1, linhas[1] + "\r\r"), kDados,
       ilegivel_assinatura(kCodificacaoInvalida)},
      // The verification proper.
      {"assinada por outra chave", ka, assinar(b_, kDados, "catalogo"), kDados,
       std::string(kOutraChave)},
      {"legado assinado pela chave certa", ka, assinar(a_, kDados, "catalogo", true), kDados,
       std::string(kAlgoritmoInesperado)},
      {"legado de outra chave: o id vem antes", ka, assinar(b_, kDados, "catalogo", true), kDados,
       std::string(kOutraChave)},
      {"outra chave com o mesmo id", ka, assinar(teste::com_id(b_, a_.id), kDados, "catalogo"),
       kDados, std::string(kVerificacaoFalhou)},
      {"dados alterados", ka, boa, kDados + " ", std::string(kVerificacaoFalhou)},
      {"comentário confiável alterado", ka, com_linha(2, "trusted comment: catalogo2"), kDados,
       std::string(kVerificacaoFalhou)},
      {"assinatura global alterada", ka,
       partes_com([](PartesAssinatura& p) { p.assinatura_global[10] ^= 0x20; }), kDados,
       std::string(kVerificacaoFalhou)},
      {"global de outra assinatura", ka, partes_com([&](PartesAssinatura& p) {
         // A valid global signature from other data does not match this data signature and trusted
         // comment.
         p.assinatura_global = partes_assinadas(a_, "outros dados", "catalogo").assinatura_global;
       }),
       kDados, std::string(kVerificacaoFalhou)},
      {"assinatura dos dados alterada com global refeita", ka, partes_com([&](PartesAssinatura& p) {
         p.assinatura[0] ^= 1;
         // Re-signing the global part makes only the altered data signature fail.
         teste::reassinar_global(a_, p);
       }),
       kDados, std::string(kVerificacaoFalhou)},
      {"ED sobre os dados sem resumo", ka, partes_com([&](PartesAssinatura& p) {
         p.assinatura = partes_assinadas(a_, kDados, "catalogo", true).assinatura;
         // A raw-data signature under a prehashed header, with a fresh global signature, still
         // fails, because the check runs over the digest.
         teste::reassinar_global(a_, p);
       }),
       kDados, std::string(kVerificacaoFalhou)},
  };
  // SCOPED_TRACE names the case in each failure, since espera_recusa does not print it.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    espera_recusa(verificar_assinatura(caso.chave, caso.assinatura, caso.dados), caso.texto);
  }
}

TEST_F(Minisign, LegadoRecusadoMasAMesmaChaveEmModoPrehashPassa) {
  // A legacy signature from the right key is refused with kAlgoritmoInesperado, while the
  // prehashed one on the next line passes.
  espera_recusa(verificar_assinatura(a_.publica_base64, assinar(a_, kDados, "x", true), kDados),
                kAlgoritmoInesperado);
  EXPECT_TRUE(verificar_assinatura(a_.publica_base64, assinar(a_, kDados, "x"), kDados).ok());
  // The decoder reads a legacy signature; the refusal is the verification's.
  const auto lida = ler_assinatura(assinar(a_, kDados, "x", true));
  ASSERT_TRUE(lida.ok());
  EXPECT_FALSE(lida->prehash());
}

TEST_F(Minisign, LeituraDaChaveEDaAssinatura) {
  // The decoded key splits into the 8-byte id and the 32-byte public key.
  const auto chave = ler_chave_publica(a_.publica_base64);
  ASSERT_TRUE(chave.ok());
  EXPECT_EQ(chave->id, a_.id);
  EXPECT_EQ(chave->chave, a_.publica);

  const PartesAssinatura partes = partes_assinadas(a_, kDados, "lirno id=a versao=1");
  const auto lida = ler_assinatura(partes.texto());
  ASSERT_TRUE(lida.ok());
  // The default fixture signature is the prehashed form, and the trusted comment comes back
  // without its prefix.
  EXPECT_TRUE(lida->prehash());
  EXPECT_EQ(lida->id, a_.id);
  EXPECT_EQ(lida->assinatura, partes.assinatura);
  EXPECT_EQ(lida->assinatura_global, partes.assinatura_global);
  EXPECT_EQ(lida->comentario_confiavel, "lirno id=a versao=1");

  // Decoding failures carry the bare description; the prefixes are the verifier's.
  const auto ruim = ler_assinatura("a\nb\n");
  ASSERT_FALSE(ruim.ok());
  EXPECT_EQ(ruim.erro(), Erro(TipoErro::AssinaturaRecusada, std::string(kCodificacaoInvalida)));
}

TEST_F(Minisign, VerificacaoContraVariasRaizes) {
  const std::string por_b = assinar(b_, kDados, "catalogo");
  const std::string por_c = assinar(c_, kDados, "catalogo");
  const std::vector<std::string> a_b = {a_.publica_base64, b_.publica_base64};
  const std::vector<std::string> b_a = {b_.publica_base64, a_.publica_base64};

  // Both orders of the roots accept a signature made by b.
  for (const auto* chaves : {&a_b, &b_a}) {
    const auto r = verificar_com_raizes(*chaves, por_b, kDados);
    ASSERT_TRUE(r.ok()) << r.erro().texto;
    EXPECT_EQ(*r, "catalogo");
  }
  // The failure handed back is the last key's, not the first one's.
  espera_recusa(
      verificar_com_raizes(std::vector<std::string>{"lixo", a_.publica_base64}, por_c, kDados),
      kOutraChave);
  // With the unreadable key last, its decoding error is the one reported, even though a was tried
  // first.
  espera_recusa(
      verificar_com_raizes(std::vector<std::string>{a_.publica_base64, "lixo"}, por_c, kDados),
      ilegivel_chave(kCodificacaoInvalida));
  // In a_b, the last key b matches the id but the data changed, so the result is
  // kVerificacaoFalhou.
  espera_recusa(verificar_com_raizes(a_b, por_b, kDados + "x"), kVerificacaoFalhou);
  // In b_a, the last key a has another id, so the same data change is reported as kOutraChave.
  espera_recusa(verificar_com_raizes(b_a, por_b, kDados + "x"), kOutraChave);
  // A text of three lines is rejected as unreadable whatever the roots are.
  espera_recusa(verificar_com_raizes(a_b, "três\nlinhas\nsó\n", kDados),
                ilegivel_assinatura(kCodificacaoInvalida));
  // A legacy signature by b is refused with kAlgoritmoInesperado, even though b is among the
  // roots.
  espera_recusa(verificar_com_raizes(a_b, assinar(b_, kDados, "c", true), kDados),
                kAlgoritmoInesperado);
  // With no roots, the message is "nenhuma raiz configurada" before the signature is even looked
  // at.
  espera_recusa(verificar_com_raizes(std::vector<std::string>{}, por_b, kDados),
                "nenhuma raiz configurada");
  // An unreadable signature with no keys still reports the missing roots.
  espera_recusa(verificar_com_raizes(std::vector<std::string>{}, "", kDados),
                "nenhuma raiz configurada");
}

// chave_de_teste must give the same key pair for the same seed and different ones for different
// seeds.
TEST(ChaveDeTeste, ReproduzivelEDistintaPorSemente) {
  const ChaveTeste x = chave_de_teste(9);
  const ChaveTeste y = chave_de_teste(9);
  const ChaveTeste z = chave_de_teste(10);
  EXPECT_EQ(x.publica_base64, y.publica_base64);
  EXPECT_EQ(x.secreta, y.secreta);
  EXPECT_NE(x.publica_base64, z.publica_base64);
  EXPECT_NE(x.id, z.id);
  // 56 Base64 letters encode the 42 raw key bytes.
  EXPECT_EQ(x.publica_base64.size(), 56u);
  // Equal keys must sign equal inputs into identical texts, so the fixtures stay stable.
  EXPECT_EQ(assinar(x, kDados, "c"), assinar(y, kDados, "c"));
}

}  // namespace
}  // namespace lirno::catalogo
