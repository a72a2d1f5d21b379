// The command layer's shared state and the system's own ports.
#include "src/comandos/contexto.hpp"

#include "plataforma/executavel.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/processos.hpp"

namespace lirno::comandos {

std::optional<linha_de_comando::Entrada> Pendente::tirar() {
  std::lock_guard t(mutex_);
  return std::exchange(entrada_, std::nullopt);
}

PortaDoSistema sistema_real(std::vector<std::string> argumentos) {
  PortaDoSistema s;
  s.localizar_launcher = [] { return localizar_launcher(); };
  s.registro = std::make_shared<plataforma::Registro>(plataforma::Registro::do_usuario());
  s.executavel = plataforma::caminho_do_executavel();
  s.argumentos = std::move(argumentos);
  s.pid = static_cast<std::uint32_t>(plataforma::pid_atual());
  s.iniciar_programa = [](const std::filesystem::path& programa) {
    return plataforma::iniciar_destacado(programa).ok();
  };
  return s;
}

Montagem montagem_da_aplicacao(const programa::Aplicacao& app,
                               std::vector<std::string> argumentos) {
  Montagem m;
  m.modo = app.modo;
  m.tela = app.tela;
  m.pendente = app.pendente;
  m.fachada = app.fachada;
  m.sistema = sistema_real(std::move(argumentos));
  return m;
}

Contexto::Contexto(Montagem m)
    : modo(m.modo),
      tela(std::move(m.tela)),
      pendente(std::move(m.pendente)),
      fachada(m.fachada ? std::move(m.fachada) : std::make_shared<servico::NaoConfigurado>()),
      shell(std::move(m.shell)),
      instalacao(std::move(m.instalacao)),
      sistema(std::move(m.sistema)),
      executor(m.executor ? std::move(m.executor) : executor_de_threads()),
      barreira(*m.barreira),
      saida(*m.barreira, shell.pedir_saida, shell.encerrar_ja) {}

std::shared_ptr<Contexto> criar_contexto(Montagem m) {
  return std::make_shared<Contexto>(std::move(m));
}

bool fechar_mini(Contexto& c, FechamentoDoMini quando) {
  const auto sair =
      quando == FechamentoDoMini::SoComFim ? c.mini.encerrar_com_fim() : c.mini.encerrar();
  if (!sair) return false;
  if (c.shell.fechar_janela_mini) c.shell.fechar_janela_mini();
  if (*sair) c.saida.sair(0);
  return true;
}

}  // namespace lirno::comandos
