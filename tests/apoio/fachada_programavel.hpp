// A facade whose operations the test programs one by one: each answers what its function
// gives, and an operation the test did not program fails with "sistema". Calls are counted
// by name, from any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nucleo/servico/fachada.hpp"

namespace lirno::teste {

class FachadaProgramavel final : public servico::Fachada {
 public:
  template <class T>
  using R = servico::ResultadoComando<T>;
  using Visao = servico::Visao;

  // Each function is empty until the test assigns it; an empty one still counts the call and
  // answers ErroComando "sistema".
  std::function<R<Visao>(bool)> f_visao;
  std::function<R<Visao>(const std::string&)> f_abrir;
  std::function<R<bool>(const std::string&, const std::string&, const std::string&)>
      f_confirmar_troca;
  std::function<R<servico::VerificacaoBandeja>()> f_verificar_para_bandeja;
  std::function<servico::FimMini(const std::string&, std::chrono::milliseconds,
                                 const std::function<void(servico::EstagioMini)>&)>
      f_atualizar_e_abrir;

  // find rather than operator[], so asking for a name never called returns 0 without adding an
  // entry. The lock is needed because the operations may count from other threads.
  int chamadas(const std::string& nome) const {
    std::lock_guard t(m_);
    auto it = contagem_.find(nome);
    return it == contagem_.end() ? 0 : it->second;
  }

  R<Visao> visao(bool a) override { return chamar("visao", f_visao, a); }
  R<Visao> abrir(const std::string& id) override { return chamar("abrir", f_abrir, id); }
  R<bool> confirmar_troca(const std::string& v, const std::string& t,
                          const std::string& atual) override {
    return chamar("confirmar_troca", f_confirmar_troca, v, t, atual);
  }
  R<servico::VerificacaoBandeja> verificar_para_bandeja() override {
    return chamar("verificar_para_bandeja", f_verificar_para_bandeja);
  }
  // Not routed through chamar, because FimMini is not a ResultadoComando. An unprogrammed call
  // still counts and ends as Falhou with code "sistema".
  servico::FimMini atualizar_e_abrir(
      const std::string& id, std::chrono::milliseconds espera,
      const std::function<void(servico::EstagioMini)>& ao_estagio) override {
    contar("atualizar_e_abrir");
    if (f_atualizar_e_abrir) return f_atualizar_e_abrir(id, espera, ao_estagio);
    return servico::FimMini{servico::FimMini::Falhou{"sistema", "", false}};
  }

  // These operations cannot be programmed: each counts its name and fails with "sistema".
  R<Visao> instalar(const std::string&, const std::vector<std::string>&) override {
    return nao("instalar");
  }
  R<Visao> atualizar(const std::string&) override { return nao("atualizar"); }
  R<Visao> reparar(const std::string&) override { return nao("reparar"); }
  R<Visao> desinstalar(const std::string&) override { return nao("desinstalar"); }
  R<Visao> remover_todos() override { return nao("remover_todos"); }
  R<Visao> abrir_instalador(const std::string&) override { return nao("abrir_instalador"); }
  R<Visao> atualizar_todos() override { return nao("atualizar_todos"); }
  R<std::pair<std::string, std::string>> ver_link(const std::string&, const std::string&) override {
    return nao("ver_link");
  }
  R<void> abrir_link(const std::string&, const std::string&) override { return nao("abrir_link"); }
  R<void> mostrar_pasta(const std::string&) override { return nao("mostrar_pasta"); }
  R<std::optional<servico::LauncherPreparado>> preparar_troca() override {
    return nao("preparar_troca");
  }
  R<bool> verificar_troca_na_partida(const std::filesystem::path&, const std::string&) override {
    return nao("verificar_troca_na_partida");
  }
  R<std::string> preparar_launcher() override { return nao("preparar_launcher"); }
  R<void> apps_automaticos_definir(bool) override { return nao("apps_automaticos_definir"); }
  // Only counted. The two queries below are neither counted nor programmable: there is never a
  // last failure, and the log text is always empty.
  void registrar_falha_do_launcher(const Erro&) override { contar("registrar_falha_do_launcher"); }
  std::optional<std::string> motivo_da_ultima_falha() override { return std::nullopt; }
  R<void> abrir_pasta_do_registro() override { return nao("abrir_pasta_do_registro"); }
  std::string texto_do_registro() override { return {}; }

 private:
  void contar(const std::string& nome) {
    std::lock_guard t(m_);
    ++contagem_[nome];
  }
  // The ErroComando returned here converts to every ResultadoComando return type that uses it.
  ErroComando nao(const std::string& nome) {
    contar(nome);
    return ErroComando{"sistema", {}};
  }
  // The return type is whatever the programmed function returns. The count happens before the
  // call, so a call whose function throws is still counted.
  template <class F, class... A>
  auto chamar(const std::string& nome, const F& f, A&&... a) -> decltype(f(a...)) {
    contar(nome);
    if (f) return f(std::forward<A>(a)...);
    return ErroComando{"sistema", {}};
  }
  // mutable so that the const chamadas can lock it.
  mutable std::mutex m_;
  std::map<std::string, int> contagem_;
};

}  // namespace lirno::teste
