// Feeds arbitrary key and signature texts to the minisign decoder and verifier.
// The first byte picks what the rest is: 0 a key text, 1 a signature text checked
// against a fixed test key, 2 a signature text, a NUL and the signed data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/minisign.hpp"
#include "tests/apoio/assinatura_teste.hpp"

namespace {

using lirno::TipoErro;
namespace cat = lirno::catalogo;

// Built from seed 1 on the first call only, then reused for every fuzz input.
const std::string& chave_fixa() {
  static const std::string chave = lirno::teste::chave_de_teste(1).publica_base64;
  return chave;
}

constexpr std::string_view kDadosFixos = "dados assinados para o fuzz\n";

void exigir(bool condicao) {
  if (!condicao) __builtin_trap();
}

// Only refusals are checked: each must be AssinaturaRecusada with a non-empty message.
template <class T>
void conferir_recusa(const lirno::Resultado<T>& r) {
  if (!r.ok()) exigir(r.erro().tipo == TipoErro::AssinaturaRecusada && !r.erro().texto.empty());
}

void conferir_assinatura(std::string_view texto, std::string_view dados) {
  const auto lida = cat::ler_assinatura(texto);
  conferir_recusa(lida);
  if (lida.ok()) {
    // A signature that parses names an algorithm starting with 'E', then 'd' or 'D', and its
    // trusted comment is a single line.
    exigir(lida->algoritmo[0] == 'E' && (lida->algoritmo[1] == 'd' || lida->algoritmo[1] == 'D'));
    exigir(lida->comentario_confiavel.find('\n') == std::string::npos);
  }
  const auto r = cat::verificar_assinatura(chave_fixa(), texto, dados);
  conferir_recusa(r);
  // Verification may succeed only if parsing did, the signature is prehashed, and the result is
  // the trusted comment.
  if (r.ok()) exigir(lida.ok() && lida->prehash() && *r == lida->comentario_confiavel);
  // "lixo" comes first, so the check passes an unusable root before the real key; the outcome and
  // any error must match direct verification.
  const std::vector<std::string> raizes = {"lixo", chave_fixa()};
  const auto por_raizes = cat::verificar_com_raizes(raizes, texto, dados);
  exigir(por_raizes.ok() == r.ok());
  if (!r.ok()) exigir(por_raizes.erro() == r.erro());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  // An empty input has no selector byte.
  if (tamanho == 0) return 0;
  const std::string_view resto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
  // The selector is taken mod 3, so every byte value picks a case; 2, 5, 8 and so on go to the
  // default case.
  switch (dados[0] % 3) {
    case 0: {
      const auto chave = cat::ler_chave_publica(resto);
      conferir_recusa(chave);
      if (chave.ok()) exigir(chave->algoritmo[0] == 'E');
      // A random key text paired with an empty signature text must still be refused with the
      // expected error type.
      conferir_recusa(cat::verificar_assinatura(resto, "", kDadosFixos));
      break;
    }
    case 1: conferir_assinatura(resto, kDadosFixos); break;
    default: {
      const std::size_t nulo = resto.find('\0');
      if (nulo == std::string_view::npos) {
        // Without a NUL the whole rest is the signature and the signed data is empty.
        conferir_assinatura(resto, {});
      } else {
        conferir_assinatura(resto.substr(0, nulo), resto.substr(nulo + 1));
      }
      break;
    }
  }
  return 0;
}
