// The real launcher service behind the facade.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/catalogo/download.hpp"
#include "nucleo/servico/fachada.hpp"
#include "nucleo/servico/falhas.hpp"

namespace lirno::servico {

class Servico final : public Fachada {
 public:
  Servico(Configuracao configuracao, Ambiente ambiente, std::shared_ptr<catalogo::Agente> agente);

  ResultadoComando<Visao> visao(bool atualizar) override;
  ResultadoComando<Visao> instalar(const std::string& id, const std::vector<std::string>& confirmou) override;
  ResultadoComando<Visao> atualizar(const std::string& id) override;
  ResultadoComando<Visao> abrir(const std::string& id) override;
  ResultadoComando<Visao> reparar(const std::string& id) override;
  ResultadoComando<Visao> desinstalar(const std::string& id) override;
  ResultadoComando<Visao> remover_todos() override;
  ResultadoComando<Visao> abrir_instalador(const std::string& id) override;
  ResultadoComando<Visao> atualizar_todos() override;
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string& id, const std::string& qual) override;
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
  catalogo::Agente& agente() { return *agente_; }
  bool demo() const { return demo_; }

  // The status of the last catalog refresh of this process.
  std::uint64_t verificada_em() const { return verificada_em_.load(); }
  std::optional<std::string_view> erro_lista() const;
  void registrar_verificacao(std::uint64_t quando);
  void registrar_erro_lista(std::string_view codigo);

  // Records a failure in erros.txt and as the last failure reason.
  void registrar_falha(std::string_view operacao, std::string_view app, const Erro& erro);

 private:
  Ambiente ambiente_;
  Configuracao configuracao_;
  std::shared_ptr<catalogo::Agente> agente_;
  std::atomic<std::uint64_t> verificada_em_{0};
  mutable std::mutex mutex_erro_lista_;
  std::optional<std::string_view> erro_lista_;  // always a static user code
  UltimaFalha ultima_falha_;
  std::mutex mutex_operacao_;
  bool demo_ = false;
};

}  // namespace lirno::servico
