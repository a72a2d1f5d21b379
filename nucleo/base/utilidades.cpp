// Small shared utilities: digests, versions, paths, atomic writes, the clock.
#include "nucleo/base/utilidades.hpp"

#include <openssl/evp.h>

#include "nucleo/base/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno {

namespace pf = plataforma;

std::string calcular_sha256(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  // n receives the digest length, 32 for SHA-256, which para_hex turns into 64 digits; a failed
  // digest aborts the process instead of returning an error.
  unsigned int n = 0;
  // One-shot EVP digest: uses the CPU's SHA instructions when present.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr) != 1) std::abort();
  return para_hex(std::span<const unsigned char>(md, n));
}

std::optional<Versao> ler_versao(std::string_view texto) {
  std::uint64_t partes[3];
  int k = 0;
  std::size_t i = 0;
  for (;;) {
    std::size_t fim = texto.find('.', i);
    std::string_view p =
        texto.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i);
    if (k == 3 || p.empty() || p.size() > 9 || (p.size() > 1 && p[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    partes[k++] = v;
    if (fim == std::string_view::npos) break;
    i = fim + 1;
  }
  // Fewer than three parts, as in 1.2, fail here.
  if (k != 3) return std::nullopt;
  return Versao{partes[0], partes[1], partes[2]};
}

Resultado<Versao> exigir_versao(std::string_view texto) {
  if (auto v = ler_versao(texto)) return *v;
  return catalogo_invalido("versão inválida: " + std::string(texto));
}

bool mesmo_caminho(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Lowers both native strings with the full Unicode mapping, so differing case matches, but dot
  // segments and separators are compared as written.
  return minusculas(a.native()) == minusculas(b.native());
}

Resultado<void> escrever_atomico(const std::filesystem::path& alvo, std::string_view bytes) {
  if (auto r = pf::substituir_arquivo(alvo, bytes); !r.ok()) return erro_de_io(r.erro());
  return {};
}

std::uint64_t agora_unix(std::optional<std::uint64_t> relogio_fixo) {
  if (relogio_fixo) return *relogio_fixo;
  const std::int64_t s = pf::segundos_unix_do_sistema();
  // A system clock before 1970 reads as 0; a fixed clock, when set, always wins.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

pf::ResultadoSo<void> criar_pasta(const std::filesystem::path& pasta) {
  return pf::criar_pastas(pasta);
}

}  // namespace lirno
