// Test catalogs: a valid catalog and certificate as JSON that a test can change, signed
// with reproducible test keys the way the download host serves them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "nucleo/base/configuracao.hpp"
#include "tests/apoio/assinatura_teste.hpp"

namespace lirno::teste {

using Json = nlohmann::ordered_json;

inline constexpr std::uint64_t kEmitido = 1800000000;  // above the built-in issue-time floor
inline constexpr std::uint64_t kDia = 86400;
inline constexpr const char* kHost = "baixar.lirno.test";
inline constexpr const char* kDominio = "lirno.test";

const ChaveTeste& chave_raiz();      // the only root key of the test configuration
const ChaveTeste& chave_delegada();  // the key a test certificate delegates to
const ChaveTeste& chave_estranha();  // a key nobody trusts
const ChaveTeste& chave_do_app();    // the key named by the test apps

// The configuration the real service would have, with the test root key and hosts.
Configuracao configuracao_de_teste();

Json pacote_de_teste(const std::string& nome = "editor-1.2.0.zip");
// An installable app with a package for this platform and a presentation.
Json app_de_teste(const std::string& id = "editor", const std::string& nome = "Editor");
// A browser component with its native-messaging registration.
Json componente_de_teste(const std::string& id = "assinador",
                         const std::string& nome = "Assinador");
// A valid catalog: the launcher entry, an app that requires a component, the component.
Json catalogo_de_teste(std::uint64_t numero = 10, std::uint64_t emitido = kEmitido,
                       std::uint64_t valido_ate = kEmitido + 7 * kDia);
Json certificado_de_teste(std::uint64_t serie = 1, std::uint64_t emitido = kEmitido - kDia,
                          std::uint64_t valido_ate = kEmitido + 60 * kDia,
                          std::uint64_t numero_minimo = 1, std::uint64_t numero_maximo = 1000);

// The four files of a catalog as served (the certificate pair only when delegated).
struct CatalogoAssinado {
  std::string catalogo;
  std::string assinatura;
  std::optional<std::string> certificado;
  std::optional<std::string> assinatura_certificado;
};

CatalogoAssinado assinado_pela_raiz(const Json& catalogo,
                                    const std::string& comentario = "catalogo",
                                    const ChaveTeste& chave = chave_raiz());
CatalogoAssinado assinado_por_delegacao(
    const Json& catalogo, const Json& certificado = certificado_de_teste(),
    const std::string& comentario = "catalogo",
    const std::string& comentario_certificado = "cert-catalogo");

}  // namespace lirno::teste
