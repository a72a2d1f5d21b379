// Fetching the signed catalog, accepting it, and the report of the last fetch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/base/erro.hpp"
#include "nucleo/catalogo/conferencia.hpp"
#include "nucleo/operacao/contexto.hpp"

namespace lirno::servico {

using catalogo::kTetoAssinatura;
using catalogo::kTetoCatalogo;
using catalogo::kTetoCertificado;
using operacao::kArquivoDiagnostico;
using operacao::kArquivoUltimaTroca;

Resultado<catalogo::Situacao> atualizar_catalogo(operacao::ContextoOperacao& ctx);
Resultado<catalogo::Situacao> aceitar_catalogo(
    operacao::ContextoOperacao& ctx, std::string_view catalogo, std::string_view assinatura,
    const std::optional<std::pair<std::string_view, std::string_view>>& certificado);
// The refresh every refreshing operation runs; its outcome stays in the context and
// the service's status.
void atualizar_com_diagnostico(operacao::ContextoOperacao& ctx);

std::string montar_diagnostico(const operacao::ContextoOperacao& ctx, std::uint64_t agora,
                               const Resultado<catalogo::Situacao>& resultado);
std::optional<std::string> resumir_ultima_troca(const std::filesystem::path& pasta_estado);
std::optional<std::string> resumir_erros_recentes(const std::filesystem::path& pasta_estado);

}  // namespace lirno::servico
