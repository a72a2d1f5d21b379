// The real launcher service behind the facade.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/situacao_servico.hpp"
#include "nucleo/rede/download.hpp"
#include "nucleo/servico/fachada.hpp"
#include "plataforma/registro.hpp"

namespace lirno::servico {

// Implements the facade over one environment, configuration, network agent, registry and status
// that every operation shares. One mutex serializes the operations that take it.
class Servico final : public Fachada {
 public:
  // Every argument is taken by value so that callers can move it in.
  Servico(Configuracao configuracao, Ambiente ambiente, std::shared_ptr<rede::Agente> agente,
          plataforma::Registro registro);

  ResultadoComando<Visao> visao(bool atualizar) override;
  ResultadoComando<Visao> instalar(const std::string& id,
                                   const std::vector<std::string>& confirmou) override;
  ResultadoComando<Visao> atualizar(const std::string& id) override;
  ResultadoComando<Visao> abrir(const std::string& id) override;
  ResultadoComando<Visao> reparar(const std::string& id) override;
  ResultadoComando<Visao> desinstalar(const std::string& id) override;
  ResultadoComando<Visao> remover_todos() override;
  ResultadoComando<Visao> abrir_instalador(const std::string& id) override;
  ResultadoComando<Visao> atualizar_todos() override;
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string& id,
                                                                 const std::string& qual) override;
  ResultadoComando<void> abrir_link(const std::string& id, const std::string& qual) override;
  ResultadoComando<void> mostrar_pasta(const std::string& id) override;
  ResultadoComando<std::optional<LauncherPreparado>> preparar_troca() override;
  ResultadoComando<bool> confirmar_troca(const std::string& versao, const std::string& token,
                                         const std::string& versao_atual) override;
  ResultadoComando<bool> verificar_troca_na_partida(const std::filesystem::path& exe,
                                                    const std::string& versao_atual) override;
  ResultadoComando<std::string> preparar_launcher() override;
  ResultadoComando<VerificacaoBandeja> verificar_para_bandeja() override;
  ResultadoComando<void> apps_automaticos_definir(bool ligado) override;
  void registrar_falha_do_launcher(const Erro& erro) override;
  std::optional<std::string> motivo_da_ultima_falha() override;
  ResultadoComando<void> abrir_pasta_do_registro() override;
  std::string texto_do_registro() override;
  FimMini atualizar_e_abrir(const std::string& id, std::chrono::milliseconds espera,
                            const std::function<void(EstagioMini)>& ao_estagio) override;

  const Ambiente& ambiente() const { return ambiente_; }
  const Configuracao& configuracao() const { return configuracao_; }
  // Reports demo_, which starts false.
  bool demo() const { return demo_; }
  // The status of the last catalog refresh and the last failure of this process.
  const operacao::SituacaoDoServico& situacao() const { return situacao_; }
  // What each operation's context is opened over.
  operacao::RecursosOperacao recursos() { return {ambiente_, *agente_, registro_, situacao_}; }

  // Records a failure in erros.txt and as the last failure reason.
  void registrar_falha(std::string_view nome_operacao, std::string_view app, const Erro& erro);

 private:
  // The root from which the state folder and each app's folder are derived.
  Ambiente ambiente_;
  Configuracao configuracao_;
  // Dereferenced by recursos(), so it must not be null when an operation runs.
  std::shared_ptr<rede::Agente> agente_;
  plataforma::Registro registro_;
  // Holds the last failure: written by registrar_falha and copied by motivo_da_ultima_falha.
  operacao::SituacaoDoServico situacao_;
  // Handed to operar for each operation and locked directly by confirmar_troca. std::mutex is not
  // recursive, so nothing may lock it again while holding it.
  std::mutex mutex_operacao_;
  bool demo_ = false;
};

}  // namespace lirno::servico
