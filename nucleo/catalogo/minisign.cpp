// minisign keys and signatures: decoding and verification. Ed25519 and Base64 are
// libsodium's; the BLAKE2b-512 prehash is OpenSSL's, which runs at about one and a half
// times libsodium's speed here, and a package's prehash covers every byte of it.
#include "nucleo/catalogo/minisign.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstdlib>

#include <algorithm>
#include <optional>
#include <vector>

namespace lirno::catalogo {

namespace {

constexpr std::string_view kPrefixoConfiavel = "trusted comment: ";

Erro recusa(std::string_view texto) {
  return Erro(TipoErro::AssinaturaRecusada, std::string(texto));
}

// sodium_init is itself idempotent, but a function-local static also makes the
// first call race-free and lets every later call skip it.
bool sodium_pronto() {
  static const bool pronto = sodium_init() >= 0;
  return pronto;
}

// A digest that cannot be set up or fed means the library is broken: there is no result
// to give, and going on would accept data unchecked.
void exigir(int resultado) {
  if (resultado != 1) std::abort();
}

// Strict Base64 (standard alphabet, "=" padding, nothing ignored) of exactly N bytes.
template <std::size_t N>
bool decodificar_base64(std::string_view texto, std::array<unsigned char, N>& saida) {
  std::size_t tamanho = 0;
  // Without an end pointer libsodium also refuses unread trailing characters.
  if (sodium_base642bin(saida.data(), saida.size(), texto.data(), texto.size(), nullptr, &tamanho,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  return tamanho == N;
}

bool algoritmo_conhecido(const std::array<unsigned char, 2>& a) {
  return a[0] == 'E' && (a[1] == 'd' || a[1] == 'D');
}

// Lines split at line feeds; a carriage return right before a line feed is dropped.
class Linhas {
 public:
  explicit Linhas(std::string_view texto) : resto_(texto) {}

  std::optional<std::string_view> proxima() {
    if (acabou_) return std::nullopt;
    const std::size_t fim = resto_.find('\n');
    if (fim == std::string_view::npos) {
      acabou_ = true;
      if (resto_.empty()) return std::nullopt;
      return resto_;
    }
    std::string_view linha = resto_.substr(0, fim);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    resto_.remove_prefix(fim + 1);
    if (resto_.empty()) acabou_ = true;
    return linha;
  }

 private:
  std::string_view resto_;
  bool acabou_ = false;
};

std::string_view aparar(std::string_view texto) {
  constexpr std::string_view kEspacos = " \t\r\n";
  const std::size_t inicio = texto.find_first_not_of(kEspacos);
  if (inicio == std::string_view::npos) return {};
  const std::size_t fim = texto.find_last_not_of(kEspacos);
  return texto.substr(inicio, fim - inicio + 1);
}

bool assinatura_confere(const std::array<unsigned char, 64>& assinatura,
                        const unsigned char* mensagem, std::size_t tamanho,
                        const std::array<unsigned char, 32>& chave) {
  return crypto_sign_verify_detached(assinatura.data(), mensagem, tamanho, chave.data()) == 0;
}

// The BLAKE2b-512 digest of the data, taken once however many keys are tried.
class Resumo {
 public:
  explicit Resumo(std::span<const unsigned char> dados) : dados_(dados) {}
  explicit Resumo(const std::array<unsigned char, 64>& pronto) : valor_(pronto), pronto_(true) {}

  const std::array<unsigned char, 64>& valor() {
    if (!pronto_) {
      ResumoMinisign r;
      r.somar(dados_);
      valor_ = r.concluir();
      pronto_ = true;
    }
    return valor_;
  }

 private:
  std::span<const unsigned char> dados_;
  std::array<unsigned char, 64> valor_{};
  bool pronto_ = false;
};

// Steps after decoding: key id, algorithm, the data signature, the global signature.
Resultado<std::string> conferir(const ChavePublica& chave, const AssinaturaMinisign& assinatura,
                                Resumo& resumo) {
  if (assinatura.id != chave.id) return recusa(kOutraChave);
  if (!assinatura.prehash()) return recusa(kAlgoritmoInesperado);
  const auto& digest = resumo.valor();
  if (!assinatura_confere(assinatura.assinatura, digest.data(), digest.size(), chave.chave)) {
    return recusa(kVerificacaoFalhou);
  }
  std::vector<unsigned char> global(assinatura.assinatura.begin(), assinatura.assinatura.end());
  global.insert(global.end(), assinatura.comentario_confiavel.begin(),
                assinatura.comentario_confiavel.end());
  if (!assinatura_confere(assinatura.assinatura_global, global.data(), global.size(),
                          chave.chave)) {
    return recusa(kVerificacaoFalhou);
  }
  return assinatura.comentario_confiavel;
}

// One key against a signature decoded (or refused) once; the order of the checks is
// that of a single verification: key first, then the signature text, then the rest.
Resultado<std::string> verificar_uma(std::string_view texto_chave,
                                     const Resultado<AssinaturaMinisign>& assinatura,
                                     Resumo& resumo) {
  auto chave = ler_chave_publica(texto_chave);
  if (!chave.ok()) {
    return Erro(TipoErro::AssinaturaRecusada, "chave ilegível: " + chave.erro().texto);
  }
  if (!assinatura.ok()) {
    return Erro(TipoErro::AssinaturaRecusada, "assinatura ilegível: " + assinatura.erro().texto);
  }
  return conferir(*chave, *assinatura, resumo);
}

std::span<const unsigned char> como_bytes(std::string_view dados) {
  return {reinterpret_cast<const unsigned char*>(dados.data()), dados.size()};
}

}  // namespace

Resultado<ChavePublica> ler_chave_publica(std::string_view texto) {
  if (!sodium_pronto()) return recusa("libsodium não inicializou");
  std::array<unsigned char, 42> bruto{};
  if (!decodificar_base64(aparar(texto), bruto)) return recusa(kCodificacaoInvalida);
  ChavePublica chave;
  std::copy_n(bruto.begin(), 2, chave.algoritmo.begin());
  std::copy_n(bruto.begin() + 2, 8, chave.id.begin());
  std::copy_n(bruto.begin() + 10, 32, chave.chave.begin());
  if (!algoritmo_conhecido(chave.algoritmo)) return recusa(kAlgoritmoNaoSuportado);
  return chave;
}

Resultado<AssinaturaMinisign> ler_assinatura(std::string_view texto) {
  if (!sodium_pronto()) return recusa("libsodium não inicializou");
  Linhas linhas(texto);
  // The untrusted comment is never read, but its line must be there.
  if (!linhas.proxima()) return recusa(kCodificacaoInvalida);

  const auto linha_assinatura = linhas.proxima();
  std::array<unsigned char, 74> bruto{};
  if (!linha_assinatura || !decodificar_base64(*linha_assinatura, bruto)) {
    return recusa(kCodificacaoInvalida);
  }
  AssinaturaMinisign assinatura;
  std::copy_n(bruto.begin(), 2, assinatura.algoritmo.begin());
  std::copy_n(bruto.begin() + 2, 8, assinatura.id.begin());
  std::copy_n(bruto.begin() + 10, 64, assinatura.assinatura.begin());
  if (!algoritmo_conhecido(assinatura.algoritmo)) return recusa(kAlgoritmoNaoSuportado);

  const auto linha_comentario = linhas.proxima();
  if (!linha_comentario || !linha_comentario->starts_with(kPrefixoConfiavel)) {
    return recusa(kCodificacaoInvalida);
  }
  assinatura.comentario_confiavel = std::string(linha_comentario->substr(kPrefixoConfiavel.size()));

  const auto linha_global = linhas.proxima();
  if (!linha_global || !decodificar_base64(*linha_global, assinatura.assinatura_global)) {
    return recusa(kCodificacaoInvalida);
  }
  return assinatura;
}

Resultado<std::string> verificar_assinatura(std::string_view chave, std::string_view assinatura,
                                            std::span<const unsigned char> dados) {
  Resumo resumo(dados);
  return verificar_uma(chave, ler_assinatura(assinatura), resumo);
}

Resultado<std::string> verificar_assinatura(std::string_view chave, std::string_view assinatura,
                                            std::string_view dados) {
  return verificar_assinatura(chave, assinatura, como_bytes(dados));
}

Resultado<std::string> verificar_com_raizes(std::span<const std::string> chaves,
                                            std::string_view assinatura,
                                            std::span<const unsigned char> dados) {
  Resultado<std::string> pendente = recusa("nenhuma raiz configurada");
  if (chaves.empty()) return pendente;
  const auto lida = ler_assinatura(assinatura);
  Resumo resumo(dados);
  for (const auto& chave : chaves) {
    auto resultado = verificar_uma(chave, lida, resumo);
    if (resultado.ok()) return resultado;
    pendente = std::move(resultado);
  }
  return pendente;
}

Resultado<std::string> verificar_com_raizes(std::span<const std::string> chaves,
                                            std::string_view assinatura, std::string_view dados) {
  return verificar_com_raizes(chaves, assinatura, como_bytes(dados));
}

struct ResumoMinisign::Estado {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Estado() { EVP_MD_CTX_free(md); }
};

ResumoMinisign::ResumoMinisign() : estado_(std::make_unique<Estado>()) {
  if (estado_->md == nullptr) std::abort();
  exigir(EVP_DigestInit_ex(estado_->md, EVP_blake2b512(), nullptr));
}

ResumoMinisign::~ResumoMinisign() = default;
ResumoMinisign::ResumoMinisign(ResumoMinisign&&) noexcept = default;
ResumoMinisign& ResumoMinisign::operator=(ResumoMinisign&&) noexcept = default;

void ResumoMinisign::somar(std::span<const unsigned char> dados) {
  if (dados.empty()) return;
  exigir(EVP_DigestUpdate(estado_->md, dados.data(), dados.size()));
}

std::array<unsigned char, 64> ResumoMinisign::concluir() {
  std::array<unsigned char, 64> valor{};
  unsigned int n = 0;
  exigir(EVP_DigestFinal_ex(estado_->md, valor.data(), &n));
  if (n != valor.size()) std::abort();
  return valor;
}

Resultado<std::string> verificar_assinatura_do_resumo(std::string_view chave,
                                                      std::string_view assinatura,
                                                      const std::array<unsigned char, 64>& resumo) {
  Resumo r(resumo);
  return verificar_uma(chave, ler_assinatura(assinatura), r);
}

Resultado<std::string> verificar_com_raizes_do_resumo(std::span<const std::string> chaves,
                                                      std::string_view assinatura,
                                                      const std::array<unsigned char, 64>& resumo) {
  Resultado<std::string> pendente = recusa("nenhuma raiz configurada");
  if (chaves.empty()) return pendente;
  const auto lida = ler_assinatura(assinatura);
  Resumo r(resumo);
  for (const auto& chave : chaves) {
    auto resultado = verificar_uma(chave, lida, r);
    if (resultado.ok()) return resultado;
    pendente = std::move(resultado);
  }
  return pendente;
}

}  // namespace lirno::catalogo
