// The real ports of the start-up: the launcher's own install and uninstall run over the
// user's registry, their outcomes turned into the start-up's flow ends.
#include "src/programa/portas_reais.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "nucleo/autoatualizacao/reabrir.hpp"
#include "nucleo/instalacao/desinstalar.hpp"
#include "nucleo/instalacao/instalar.hpp"
#include "nucleo/rede/download.hpp"
#include "nucleo/servico/servico.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/registro.hpp"
#include "src/programa/desinstalacao.hpp"
#include "src/programa/pos_atualizacao.hpp"

namespace lirno::programa {

namespace fs = std::filesystem;

namespace {

// Written to standard error when the start-up reaches the application and no windows can be built.
constexpr std::string_view kSemAplicacao =
    "falha ao iniciar o launcher: o contexto da aplicação falhou durante a criação\n";

// Uses the raw write call in a loop: a short write resumes at the unwritten tail, EINTR retries,
// and any other error or a zero-byte write stops silently, as there is nowhere left to report it.
void escrever_erro_padrao(std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One-to-one mapping from the install layer's error kinds to the start-up's flow ends.
FimDoFluxo fim_do_fluxo(const instalacao::ResultadoInstalacao<void>& r) {
  if (r.ok()) return FimDoFluxo::Concluido;
  switch (r.erro().tipo) {
    case instalacao::ErroInstalacao::Tipo::EmUso: return FimDoFluxo::EmUso;
    case instalacao::ErroInstalacao::Tipo::ProgramasAbertos: return FimDoFluxo::ProgramasAbertos;
    case instalacao::ErroInstalacao::Tipo::Outro: break;
  }
  return FimDoFluxo::Outro;
}

// The reverse of fim_do_fluxo, so ProgramasAbertos from remover_todos_os_programas reaches the
// install layer and comes back unchanged. Outro gets a fixed text because FimDoFluxo carries no
// message.
instalacao::ResultadoInstalacao<void> resultado_da_remocao(FimDoFluxo fim) {
  switch (fim) {
    case FimDoFluxo::Concluido: return {};
    case FimDoFluxo::EmUso: return instalacao::ErroInstalacao::em_uso();
    case FimDoFluxo::ProgramasAbertos: return instalacao::ErroInstalacao::programas_abertos();
    case FimDoFluxo::Outro: break;
  }
  return instalacao::ErroInstalacao::outro("a remoção dos programas falhou");
}

// Each call opens the user's registry for itself.
FimDoFluxo instalar(const fs::path& origem, const LocaisDoLauncher& locais,
                    const Progresso& progresso) {
  auto registro = plataforma::Registro::do_usuario();
  return fim_do_fluxo(instalacao::instalar_launcher(origem, locais, registro, progresso));
}

FimDoFluxo desinstalar(const LocaisDoLauncher& locais, const RemocaoDeProgramas& remover,
                       const Progresso& progresso) {
  instalacao::RemocaoDeProgramas remocao;
  // Captures `remover` by reference, so the callback is valid only while this call runs. An empty
  // `remover` leaves `remocao` empty, and the apps stay.
  if (remover) remocao = [&remover] { return resultado_da_remocao(remover()); };
  auto registro = plataforma::Registro::do_usuario();
  return fim_do_fluxo(instalacao::desinstalar_launcher(locais, remocao, registro, progresso));
}

}  // namespace

// When the configuration cannot be built, the NaoConfigurado stub is returned instead, so callers
// always get a service object.
std::shared_ptr<servico::Fachada> criar_fachada(const TextosDeConstrucao& textos) {
  auto montada = montar_configuracao(textos);
  if (!montada) return std::make_shared<servico::NaoConfigurado>();
  rede::OpcoesAgente opcoes;
  opcoes.conectar_a = ler_lista(textos.conectar_a);
  opcoes.raiz_extra = std::string(textos.raiz_extra);
  return std::make_shared<servico::Servico>(
      std::move(montada->configuracao), std::move(montada->ambiente),
      rede::criar_agente(std::move(opcoes)), plataforma::Registro::do_usuario());
}

// A hand-over start whose confirmation is refused or fails gives way with 0. A confirmed
// hand-over, or any other start, writes the message and ends with 101.
int executar_sem_janelas(Aplicacao app) {
  if (app.pos_atualizacao && !confirmar_pos_atualizacao(*app.fachada, *app.pos_atualizacao))
    return kSaidaFeito;
  escrever_erro_padrao(kSemAplicacao);
  return kSaidaSemAplicacao;
}

PortasDaPartida portas_reais(const TextosDeConstrucao& textos, const fs::path& executavel,
                             caixa_de_mensagem::CaixaDeMensagem& caixa) {
  PortasDaPartida p;
  // An empty path leaves `executavel` unset, and executar_partida then keeps the mode Normal and
  // skips the install, uninstall and swap-check branches.
  if (!executavel.empty()) p.executavel = executavel;
  p.gravar_versao = [](const fs::path& arquivo) {
    return plataforma::escrever_arquivo(arquivo, kVersao).ok();
  };
  // Captures the texts by value, so the service is built from this copy whenever the port is
  // called.
  p.criar_fachada = [textos] { return criar_fachada(textos); };
  p.localizar_launcher = [] { return localizar_launcher(); };
  p.exe_esta_na_pasta = [](const fs::path& pasta, const fs::path& exe) {
    return exe_esta_na_pasta(pasta, exe);
  };
  p.instalar_launcher = instalar;
  p.desinstalar_launcher = desinstalar;
  p.realocar_desinstalador = realocar_desinstalador;
  p.agendar_remocao_do_desinstalador = agendar_remocao_do_desinstalador;
  // The wrapper applies the default `limite`; a function with a defaulted parameter cannot be
  // stored directly as a one-argument std::function.
  p.aguardar_quem_realocou = [](const fs::path& exe) { aguardar_quem_realocou(exe); };
  p.reabrir_launcher = [](const fs::path& exe) {
    return autoatualizacao::reabrir_launcher(exe).ok();
  };
  p.caixa = &caixa;
  // principal overwrites this with the desktop shell it is given; as built here, every start that
  // reaches the application ends through executar_sem_janelas.
  p.executar_aplicacao = executar_sem_janelas;
  return p;
}

}  // namespace lirno::programa
