// The optional check that a new launcher executable carries a valid, time-stamped
// Authenticode signature made by an expected signer. The system's query gives the facts as
// five keyed lines; the rules applied to them are here. The swap builds its check without
// an expected signer, so as built the check accepts at once and no query runs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/base/erro.hpp"
#include "plataforma/authenticode.hpp"

namespace lirno::autoatualizacao {

struct AssinanteEsperado {
  // "thumbprint=" and the signing certificate's 40 hexadecimal digits, or the common name
  // of the certificate's subject.
  std::string editor;
  // The common name of the certificate's issuer; may be empty only with a thumbprint.
  std::string emissor;
};

inline constexpr std::string_view kPrefixoImpressao = "thumbprint=";

inline constexpr std::string_view kTextoEditorVazio = "editor esperado vazio";
inline constexpr std::string_view kTextoConfiguracaoInsuficiente =
    "configuração insuficiente: informe thumbprint=… ou o emissor (CN) junto do editor";
inline constexpr std::string_view kTextoDemorou = "a conferência da assinatura demorou demais";
inline constexpr std::string_view kTextoSemCarimbo =
    "o launcher novo está assinado sem carimbo de tempo";

// The output's keys, each on its fixed line, in this order.
inline constexpr std::string_view kChavesDaSaida[] = {"STATUS", "EDITOR", "EMISSOR", "IMPRESSAO",
                                                      "CARIMBO"};

// The value of `chave` in the query's output, or the empty text. The output must be
// exactly the five keyed lines in their order (a line ends at "\n"; each line is trimmed;
// blank lines at the end are allowed); each key is read only from its own line, and a
// value holding a carriage return or line feed is refused. An output of another shape
// reads as empty for every key, so a subject carrying a line break cannot forge the lines
// after it.
std::string campo_da_saida(std::string_view saida, std::string_view chave);

// The common name of a distinguished name: the first comma-separated part (commas inside
// double quotes do not separate; the quotes are dropped) that begins with "CN=" in any
// letter case, trimmed; nothing when no part does.
std::optional<std::string> cn_do_nome(std::string_view nome);

// The signer rule over the EDITOR, EMISSOR and IMPRESSAO values: a thumbprint editor must
// name 40 hexadecimal digits equal to IMPRESSAO (ASCII case ignored), a name editor must be
// the subject's common name (ASCII case ignored); a non-empty issuer must be the issuer's
// common name too.
bool assinante_confere(std::string_view editor_lido, std::string_view emissor_lido,
                       std::string_view impressao_lida, std::string_view editor,
                       std::string_view emissor);

// Asks for the signature facts of one executable (plataforma::consultar_authenticode).
using ConsultaDeAssinatura = std::function<plataforma::ResultadoSo<plataforma::SaidaDaConsulta>(
    const std::filesystem::path&)>;

// The whole check: the configuration first (Sistema, before any query), then the query
// (its start failure as Sistema with the system's text, its time-out as Sistema
// kTextoDemorou), then STATUS "Valid", CARIMBO "True" and the signer rule, each refusal an
// AssinaturaRecusada with its text.
Resultado<void> conferir_authenticode(
    const std::filesystem::path& alvo, std::string_view editor, std::string_view emissor,
    const ConsultaDeAssinatura& consulta = plataforma::consultar_authenticode);

// The swap's signature step: without an expected signer it accepts every copy at once,
// starting nothing; with one it runs conferir_authenticode.
std::function<Resultado<void>(const std::filesystem::path&)> conferir_assinatura(
    std::optional<AssinanteEsperado> esperado,
    ConsultaDeAssinatura consulta = plataforma::consultar_authenticode);

}  // namespace lirno::autoatualizacao
