// A facade for the start-up's tests: it writes every call into a trace and answers what
// the test set; the operations the start-up never calls answer "sistema".
#pragma once

#include <string>
#include <vector>

#include "nucleo/servico/fachada.hpp"

namespace lirno::teste {

using servico::ResultadoComando;

// Each call is recorded in a trace borrowed by reference, so the vector must outlive this object
// and every shared_ptr to it.
class FachadaFalsa final : public servico::Fachada {
 public:
  explicit FachadaFalsa(std::vector<std::string>& rastro) : rastro_(rastro) {}

  // An empty code means success.
  std::string_view codigo_abrir, codigo_desinstalar, codigo_remover_todos, codigo_troca;
  // Returned as the value of a successful verificar_troca_na_partida; a non-empty codigo_troca
  // takes precedence.
  bool troca_desfeita = false;   // verificar_troca_na_partida's answer
  // confirmar_troca never fails in this fake; it only returns this flag.
  bool troca_confirmada = true;  // confirmar_troca's answer

  // The code fields are string_views, so whatever a test assigns must stay alive while the fake is
  // used. The tests assign literals or views of them.
  ResultadoComando<servico::Visao> abrir(const std::string& id) override {
    return visao_ou_erro("abrir:" + id, codigo_abrir);
  }
  ResultadoComando<servico::Visao> desinstalar(const std::string& id) override {
    return visao_ou_erro("desinstalar:" + id, codigo_desinstalar);
  }
  ResultadoComando<servico::Visao> remover_todos() override {
    return visao_ou_erro("remover_todos", codigo_remover_todos);
  }
  // Records the executable and version the sequence passed, so the trace proves which version the
  // check used.
  ResultadoComando<bool> verificar_troca_na_partida(const std::filesystem::path& exe,
                                                    const std::string& versao) override {
    rastro_.push_back("troca:" + exe.string() + ":" + versao);
    if (!codigo_troca.empty()) return ErroComando{codigo_troca, {}};
    return troca_desfeita;
  }
  ResultadoComando<bool> confirmar_troca(const std::string& versao, const std::string& token,
                                         const std::string& atual) override {
    // Records all three strings, so a test can check that the current version reached the
    // confirmation.
    rastro_.push_back("confirmar:" + versao + ":" + token + ":" + atual);
    return troca_confirmada;
  }

  // The operations below are never expected during start-up. Each records its name and fails with
  // "sistema", so a stray call shows up in the trace and takes the failure path.
  ResultadoComando<servico::Visao> visao(bool) override { return nao("visao"); }
  ResultadoComando<servico::Visao> instalar(const std::string&,
                                            const std::vector<std::string>&) override {
    return nao("instalar");
  }
  ResultadoComando<servico::Visao> atualizar(const std::string&) override {
    return nao("atualizar");
  }
  ResultadoComando<servico::Visao> reparar(const std::string&) override { return nao("reparar"); }
  ResultadoComando<servico::Visao> abrir_instalador(const std::string&) override {
    return nao("abrir_instalador");
  }
  ResultadoComando<servico::Visao> atualizar_todos() override { return nao("atualizar_todos"); }
  ResultadoComando<std::pair<std::string, std::string>> ver_link(const std::string&,
                                                                 const std::string&) override {
    return nao("ver_link");
  }
  ResultadoComando<void> abrir_link(const std::string&, const std::string&) override {
    return nao("abrir_link");
  }
  ResultadoComando<void> mostrar_pasta(const std::string&) override { return nao("mostrar_pasta"); }
  ResultadoComando<std::optional<servico::LauncherPreparado>> preparar_troca() override {
    return nao("preparar_troca");
  }
  ResultadoComando<std::string> preparar_launcher() override { return nao("preparar_launcher"); }
  ResultadoComando<servico::VerificacaoBandeja> verificar_para_bandeja() override {
    return nao("verificar_para_bandeja");
  }
  ResultadoComando<void> apps_automaticos_definir(bool) override {
    return nao("apps_automaticos_definir");
  }
  // Records the call but keeps no error; the failure's contents are not checked.
  void registrar_falha_do_launcher(const Erro&) override {
    rastro_.push_back("registrar_falha_do_launcher");
  }
  // These two record nothing, so calls to them never appear in a trace.
  std::optional<std::string> motivo_da_ultima_falha() override { return std::nullopt; }
  ResultadoComando<void> abrir_pasta_do_registro() override {
    return nao("abrir_pasta_do_registro");
  }
  std::string texto_do_registro() override { return {}; }
  servico::FimMini atualizar_e_abrir(const std::string&, std::chrono::milliseconds,
                                     const std::function<void(servico::EstagioMini)>&) override {
    rastro_.push_back("atualizar_e_abrir");
    // Always ends as a failure with code "sistema".
    return servico::FimMini{servico::FimMini::Falhou{"sistema", "", false}};
  }

 private:
  // Records the call first, so failing calls appear in the trace too. An empty code returns a
  // default Visao, otherwise an ErroComando carrying the code.
  ResultadoComando<servico::Visao> visao_ou_erro(std::string chamada, std::string_view codigo) {
    rastro_.push_back(std::move(chamada));
    if (codigo.empty()) return servico::Visao{};
    return ErroComando{codigo, {}};
  }
  ErroComando nao(std::string nome) {
    rastro_.push_back(std::move(nome));
    return ErroComando{"sistema", {}};
  }
  std::vector<std::string>& rastro_;
};

}  // namespace lirno::teste
