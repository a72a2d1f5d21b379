// Tests of the trust store: built-in roots found by subject name, parsed only when asked for.
#include "nucleo/rede/raizes.hpp"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nucleo/rede/raizes_embutidas.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace lirno::rede {
namespace {

using teste::AutoridadeTeste;

struct LiberaX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct LiberaLoja {
  void operator()(X509_STORE* l) const { X509_STORE_free(l); }
};
struct LiberaChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Certificado = std::unique_ptr<X509, LiberaX509>;
using Loja = std::unique_ptr<X509_STORE, LiberaLoja>;

// Every certificate of the bundle the build embedded, read from the build's copy.
std::vector<Certificado> certificados_do_pacote() {
  std::ifstream arquivo(LIRNO_PACOTE_RAIZES_PEM, std::ios::binary);
  std::stringstream conteudo;
  conteudo << arquivo.rdbuf();
  const std::string pem = conteudo.str();
  std::vector<Certificado> lista;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) lista.emplace_back(x);
  BIO_free(bio);
  return lista;
}

// A root with an elliptic-curve key: a forged leaf signed with such a key names an issuer
// of the same key type, which a chain builder requires before it tries the signature.
const X509* raiz_de_curva_eliptica(const std::vector<Certificado>& pacote) {
  for (const auto& raiz : pacote) {
    if (EVP_PKEY_get_base_id(X509_get0_pubkey(raiz.get())) == EVP_PKEY_EC) return raiz.get();
  }
  return nullptr;
}

// The certificates the store gives for a subject name, as a chain builder asks for them.
std::vector<Certificado> achados(X509_STORE* loja, const X509_NAME* nome) {
  X509_STORE_CTX* contexto = X509_STORE_CTX_new();
  X509_STORE_CTX_init(contexto, loja, nullptr, nullptr);
  STACK_OF(X509)* pilha = X509_STORE_CTX_get1_certs(contexto, nome);
  std::vector<Certificado> lista;
  while (pilha != nullptr && sk_X509_num(pilha) > 0) lista.emplace_back(sk_X509_shift(pilha));
  sk_X509_free(pilha);
  X509_STORE_CTX_free(contexto);
  return lista;
}

// A leaf whose issuer is `emissor` but that no real key of that issuer signed.
Certificado folha_forjada(const X509_NAME* emissor) {
  std::unique_ptr<EVP_PKEY, LiberaChave> chave(EVP_EC_gen("P-256"));
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("folha"), -1, -1, 0);
  X509_set_issuer_name(x, emissor);
  X509_set_pubkey(x, chave.get());
  X509_sign(x, chave.get(), EVP_sha256());
  return Certificado(x);
}

// The error of verifying `folha` against the store.
int verificar(X509_STORE* loja, X509* folha) {
  X509_STORE_CTX* contexto = X509_STORE_CTX_new();
  X509_STORE_CTX_init(contexto, loja, folha, nullptr);
  X509_verify_cert(contexto);
  const int erro = X509_STORE_CTX_get_error(contexto);
  X509_STORE_CTX_free(contexto);
  return erro;
}

// How many built-in roots share it.
std::uint64_t embutidas_com_o_hash_de(const X509_NAME* nome) {
  const auto hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(nome, nullptr, nullptr, nullptr));
  const auto indice = indice_das_raizes();
  return static_cast<std::uint64_t>(std::count_if(
      indice.begin(), indice.end(), [&](const RaizEmbutida& r) { return r.hash_do_nome == hash; }));
}

// The same name with every text upper-cased and its blanks doubled: another encoding of
// it that name comparison treats as equal.
X509_NAME* outra_grafia(const X509_NAME* nome) {
  X509_NAME* copia = X509_NAME_new();
  for (int i = 0; i < X509_NAME_entry_count(nome); ++i) {
    const X509_NAME_ENTRY* entrada = X509_NAME_get_entry(nome, i);
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entrada));
    std::string texto;
    for (int j = 0; j < n; ++j) {
      const char c = static_cast<char>(std::toupper(utf8[j]));
      texto += c;
      if (c == ' ') texto += ' ';
    }
    OPENSSL_free(utf8);
    X509_NAME_add_entry_by_OBJ(copia, X509_NAME_ENTRY_get_object(entrada), MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(texto.data()),
                               static_cast<int>(texto.size()), -1, 0);
  }
  return copia;
}

TEST(Raizes, CadaRaizDoPacoteEAchadaPeloNomeDoSujeito) {
  const auto pacote = certificados_do_pacote();
  ASSERT_FALSE(pacote.empty());
  EXPECT_EQ(indice_das_raizes().size(), pacote.size());
  Loja loja(criar_loja_de_raizes(""));
  ASSERT_NE(loja, nullptr);
  for (const auto& raiz : pacote) {
    const X509_NAME* nome = X509_get_subject_name(raiz.get());
    const auto lista = achados(loja.get(), nome);
    char texto_do_nome[256];
    SCOPED_TRACE(X509_NAME_oneline(nome, texto_do_nome, sizeof texto_do_nome));
    ASSERT_FALSE(lista.empty());
    for (const auto& achado : lista) {
      EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(achado.get()), nome), 0);
    }
    EXPECT_TRUE(std::any_of(lista.begin(), lista.end(), [&](const Certificado& c) {
      return X509_cmp(c.get(), raiz.get()) == 0;
    }));
  }
}

TEST(Raizes, NomeDesconhecidoNaoAchaNada) {
  Loja loja(criar_loja_de_raizes(""));
  X509_NAME* nome = X509_NAME_new();
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Raiz que não existe"), -1, -1,
                             0);
  EXPECT_TRUE(achados(loja.get(), nome).empty());
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(loja.get())), 0);
  X509_NAME_free(nome);
}

// The chain builder reaches a built-in root through the lookup: a leaf naming a real root
// as its issuer fails on the signature (the root was found and its key tried), a leaf
// naming an unknown issuer fails for want of one.
TEST(Raizes, AVerificacaoAchaARaizPeloNomeDoEmissor) {
  const auto pacote = certificados_do_pacote();
  const X509* raiz = raiz_de_curva_eliptica(pacote);
  ASSERT_NE(raiz, nullptr);
  const X509_NAME* real = X509_get_subject_name(raiz);
  X509_NAME* desconhecido = X509_NAME_new();
  X509_NAME_add_entry_by_txt(desconhecido, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Emissor desconhecido"), -1, -1,
                             0);
  X509_NAME* grafada = outra_grafia(real);
  ASSERT_EQ(X509_NAME_cmp(grafada, real), 0);

  struct Caso {
    const char* nome;
    const X509_NAME* emissor;
    int erro;
  };
  const Caso casos[] = {
      {"raiz embutida", real, X509_V_ERR_CERT_SIGNATURE_FAILURE},
      {"raiz embutida, outra grafia do nome", grafada, X509_V_ERR_CERT_SIGNATURE_FAILURE},
      {"emissor desconhecido", desconhecido, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Loja loja(criar_loja_de_raizes(""));
    const auto folha = folha_forjada(c.emissor);
    EXPECT_EQ(verificar(loja.get(), folha.get()), c.erro);
  }
  X509_NAME_free(grafada);
  X509_NAME_free(desconhecido);
}

TEST(Raizes, UmaLojaNovaNaoLeRaizAteQueUmaCadeiaPeca) {
  const auto pacote = certificados_do_pacote();
  const X509* raiz = raiz_de_curva_eliptica(pacote);
  ASSERT_NE(raiz, nullptr);
  const X509_NAME* nome = X509_get_subject_name(raiz);
  const auto com_o_hash = embutidas_com_o_hash_de(nome);

  const auto antes = raizes_lidas();
  Loja loja(criar_loja_de_raizes(""));
  EXPECT_EQ(raizes_lidas(), antes);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(loja.get())), 0);

  const auto folha = folha_forjada(nome);
  EXPECT_EQ(verificar(loja.get(), folha.get()), X509_V_ERR_CERT_SIGNATURE_FAILURE);
  // Only the roots that share the name's hash are parsed, and once per store.
  EXPECT_EQ(raizes_lidas() - antes, com_o_hash);
  EXPECT_EQ(verificar(loja.get(), folha.get()), X509_V_ERR_CERT_SIGNATURE_FAILURE);
  EXPECT_EQ(raizes_lidas() - antes, com_o_hash);
}

TEST(Raizes, RaizesExtrasSoSaoLidasNaPrimeiraPerguntaEValemAoLadoDasEmbutidas) {
  const auto pacote = certificados_do_pacote();
  ASSERT_GE(pacote.size(), 2u);
  AutoridadeTeste autoridade;
  // The extra text may hold several certificates and text around them.
  std::string extra = "texto antes\n" + autoridade.certificado_pem();
  {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, pacote[1].get());
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    extra.append(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
  }
  const auto antes = raizes_lidas();
  Loja loja(criar_loja_de_raizes(extra));
  ASSERT_NE(loja, nullptr);
  EXPECT_EQ(raizes_lidas(), antes);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(loja.get())), 0);

  // The first question parses the extra roots and the built-in ones of its name.
  const X509_NAME* primeiro = X509_get_subject_name(pacote[0].get());
  EXPECT_FALSE(achados(loja.get(), primeiro).empty());
  EXPECT_EQ(raizes_lidas() - antes, 2 + embutidas_com_o_hash_de(primeiro));
  // Names the store then holds are not looked up again.
  const auto depois = raizes_lidas();
  EXPECT_FALSE(achados(loja.get(), X509_get_subject_name(pacote[1].get())).empty());

  // A leaf of the extra authority verifies.
  const std::string pem_da_folha = autoridade.emitir({"lirno.test"}).certificado;
  BIO* bio = BIO_new_mem_buf(pem_da_folha.data(), static_cast<int>(pem_da_folha.size()));
  Certificado folha(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  ASSERT_NE(folha, nullptr);
  EXPECT_EQ(verificar(loja.get(), folha.get()), X509_V_OK);
  EXPECT_EQ(raizes_lidas(), depois);
}

}  // namespace
}  // namespace lirno::rede
