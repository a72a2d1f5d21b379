// Building the launcher view from an operation's context and the service's status.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/operacao/contexto.hpp"
#include "nucleo/servico/visao.hpp"

namespace lirno::servico {

class Servico;

// One app's standing in the view (internal).
struct SituacaoApp {
  std::string id;
  std::string nome;
  std::string versao_catalogo;
  std::optional<std::string> instalada;
  bool pode_instalar = false;
  bool pode_atualizar = false;
  bool pode_abrir = false;
  bool em_uso = false;
  bool atualizacao_necessaria = false;
  bool desabilitado = false;
  bool adotado = false;
  bool verificado = false;
  bool indisponivel = false;
};

std::vector<SituacaoApp> situacoes_dos_apps(const operacao::ContextoOperacao& ctx);
std::optional<std::string> launcher_novo(const operacao::ContextoOperacao& ctx);
std::optional<std::filesystem::path> localizar_adotado(
    const std::map<std::string, AppAdotavel>& adotaveis, std::string_view id);
// Cannot fail.
Visao montar_visao(const Servico& servico, const operacao::ContextoOperacao& ctx,
                   std::vector<Aviso> avisos);

}  // namespace lirno::servico
