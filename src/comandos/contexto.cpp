// The command layer's shared state and the system's own ports.
#include "src/comandos/contexto.hpp"

#include "nucleo/instalacao/atalhos.hpp"
#include "nucleo/instalacao/registro_launcher.hpp"
#include "nucleo/instalacao/tarefas.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/processos.hpp"

namespace lirno::comandos {

std::optional<linha_de_comando::Entrada> Pendente::tirar() {
  // The exchange under the lock hands the entry to one caller only; every later call gets nothing.
  std::lock_guard t(mutex_);
  return std::exchange(entrada_, std::nullopt);
}

PortaDoSistema sistema_real(std::vector<std::string> argumentos) {
  PortaDoSistema s;
  s.localizar_launcher = [] { return localizar_launcher(); };
  // One user registry is opened here and shared by every copy of the port.
  s.registro = std::make_shared<plataforma::Registro>(plataforma::Registro::do_usuario());
  s.executavel = plataforma::caminho_do_executavel();
  s.argumentos = std::move(argumentos);
  s.pid = static_cast<std::uint32_t>(plataforma::pid_atual());
  // Only the success or failure of the detached start is kept.
  s.iniciar_programa = [](const std::filesystem::path& programa) {
    return plataforma::iniciar_destacado(programa).ok();
  };
  return s;
}

namespace {

// The installer module behind the port: the page's tasks, shortcut and autostart.
PortaDaInstalacao instalacao_real() {
  PortaDaInstalacao i;
  // Adapts the page's progress callback to the installer's stage reports, passing on each Etapa's
  // etapa and pct.
  const auto emitir = [](const Progresso& progresso) {
    return [progresso](const instalacao::Etapa& e) { progresso(e.etapa, e.pct); };
  };
  i.tarefa_instalar_launcher = [emitir](const Progresso& progresso) {
    return instalacao::tarefa_instalar_launcher(emitir(progresso));
  };
  i.tarefa_desinstalar_launcher = [emitir](const Progresso& progresso,
                                           std::shared_ptr<servico::Fachada> servico,
                                           bool remover_programas) {
    // The remover stays empty unless programs are to be removed and a service exists. When set, it
    // keeps only the service's error and drops any value.
    instalacao::RemoverTodos remover;
    if (remover_programas && servico) {
      remover = [servico]() -> ResultadoDe<void, ErroComando> {
        auto r = servico->remover_todos();
        if (!r.ok()) return std::move(r).erro();
        return {};
      };
    }
    return instalacao::tarefa_desinstalar_launcher(remover, emitir(progresso));
  };
  i.atalho_area_de_trabalho = [](const LocaisDoLauncher& l) {
    return instalacao::atalho_area_de_trabalho(l);
  };
  i.escrever_atalho = [](const std::filesystem::path& atalho, const std::filesystem::path& alvo,
                         std::string_view descricao) -> ResultadoDe<void, std::string> {
    auto r = instalacao::escrever_atalho(atalho, alvo, descricao);
    // The port carries errors only as their text.
    if (!r.ok()) return r.erro().texto;
    return {};
  };
  i.definir_autoinicio = [](const LocaisDoLauncher& l,
                            bool ativo) -> ResultadoDe<void, std::string> {
    // A fresh user registry is opened on each call.
    auto registro = plataforma::Registro::do_usuario();
    auto r = instalacao::definir_autoinicio(registro, l, ativo);
    if (!r.ok()) return r.erro().texto;
    return {};
  };
  return i;
}

}  // namespace

Montagem montagem_da_aplicacao(const programa::Aplicacao& app,
                               std::vector<std::string> argumentos) {
  // No shell and no executor are set here, so the context falls back to a thread per call.
  Montagem m;
  m.modo = app.modo;
  m.tela = app.tela;
  m.pendente = app.pendente;
  m.fachada = app.fachada;
  m.sistema = sistema_real(std::move(argumentos));
  m.instalacao = instalacao_real();
  return m;
}

// A null service becomes NaoConfigurado and a null executor becomes a thread per call. The
// barreira must not be null, since it is dereferenced. saida reads the member shell, which is
// already filled because it is declared before saida; m.shell has been moved from by then.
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
  // An empty answer means nothing was ended. Otherwise its value says whether the process exits,
  // which happens only after the mini window is closed.
  const auto sair =
      quando == FechamentoDoMini::SoComFim ? c.mini.encerrar_com_fim() : c.mini.encerrar();
  if (!sair) return false;
  if (c.shell.fechar_janela_mini) c.shell.fechar_janela_mini();
  if (*sair) c.saida.sair(0);
  return true;
}

}  // namespace lirno::comandos
