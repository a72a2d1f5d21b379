// The start-up sequence, step by step in the order it must run: the version query before
// any configuration, the early exits before the mode, the silent and relocating flows
// before anything waits for a window, and the swap check before a launch request is
// carried out.
#include "src/programa/partida.hpp"

#include "src/programa/desinstalacao.hpp"

namespace lirno::programa {

namespace lc = linha_de_comando;

namespace {

int saida_da_instalacao(FimDoFluxo fim) {
  switch (fim) {
    case FimDoFluxo::Concluido: return kSaidaFeito;
    case FimDoFluxo::EmUso: return kSaidaEmUso;
    case FimDoFluxo::ProgramasAbertos:
    case FimDoFluxo::Outro: break;
  }
  return kSaidaFalhou;
}

int saida_da_desinstalacao(FimDoFluxo fim) {
  switch (fim) {
    case FimDoFluxo::Concluido: return kSaidaFeito;
    case FimDoFluxo::EmUso:
    case FimDoFluxo::ProgramasAbertos: return kSaidaEmUso;
    case FimDoFluxo::Outro: break;
  }
  return kSaidaFalhou;
}

void sem_progresso(std::string_view, std::uint8_t) {}

}  // namespace

int executar_partida(const lc::Argumentos& lista_completa, const PortasDaPartida& p) {
  const lc::Argumentos args(
      lista_completa.empty() ? lista_completa.end() : lista_completa.begin() + 1,
      lista_completa.end());
  const auto& exe = p.executavel;

  // The version query needs no configuration and no service.
  if (auto arquivo = lc::ler_pedido_de_versao(args))
    return p.gravar_versao(*arquivo) ? kSaidaFeito : kSaidaFalhou;

  std::shared_ptr<servico::Fachada> fachada = p.criar_fachada();

  if (auto pedido = lc::ler_desinstalar_app(args))
    return executar_desinstalar_app(*fachada, *pedido, *p.caixa);
  if (lc::pede_remover_programas(args)) return executar_remover_programas(*fachada);

  // The mode: an uninstaller when asked; otherwise the installed launcher when it runs from
  // the install folder and an installer when it does not. What cannot be told is normal.
  const std::optional<LocaisDoLauncher> locais = p.localizar_launcher();
  Modo modo = Modo::Normal;
  if (lc::tem_argumento(args, lc::kDesinstalar))
    modo = Modo::Desinstalar;
  else if (locais && exe)
    modo = p.exe_esta_na_pasta(locais->pasta, *exe) ? Modo::Normal : Modo::Instalar;

  // The silent flows end here; an uninstaller inside the install folder first moves out
  // of it, since it is about to remove that folder.
  if (locais && exe) {
    const bool silencioso = lc::tem_argumento(args, lc::kSilencioso);
    if (modo == Modo::Instalar && silencioso)
      return saida_da_instalacao(p.instalar_launcher(*exe, *locais, sem_progresso));
    if (modo == Modo::Desinstalar) {
      if (p.exe_esta_na_pasta(locais->pasta, *exe))
        return p.realocar_desinstalador(*exe, args) ? kSaidaFeito : kSaidaFalhou;
      if (silencioso) {
        RemocaoDeProgramas remover;
        if (lc::tem_argumento(args, lc::kComProgramas))
          remover = [fachada] { return remover_todos_os_programas(*fachada); };
        p.aguardar_quem_realocou(*exe);
        const FimDoFluxo fim = p.desinstalar_launcher(*locais, remover, sem_progresso);
        p.agendar_remocao_do_desinstalador(*exe);
        return saida_da_desinstalacao(fim);
      }
    }
  }

  Aplicacao app;
  app.modo = modo;
  app.tela = lc::ler_tela(args);
  app.pos_atualizacao = lc::ler_pos_atualizacao(args);
  app.partida_normal = modo == Modo::Normal && !app.pos_atualizacao;

  // A swap cut short is finished or undone only by a normal start: a hand-over start is
  // the very process the swap waits for, and installers run beside the installed launcher.
  if (app.partida_normal && exe) {
    const auto rolou = fachada->verificar_troca_na_partida(*exe, std::string(kVersao));
    if (rolou.ok() && *rolou && p.reabrir_launcher(*exe)) return kSaidaFeito;
  }

  app.pendente = lc::extrair_entrada(lista_completa);
  if (app.partida_normal) {
    if (app.pendente && app.pendente->acao == lc::Acao::Abrir) {
      const auto aberto = fachada->abrir(app.pendente->id);
      if (aberto.ok()) return kSaidaFeito;
      app.pendente->erro = std::string(aberto.erro().codigo);
    }
    app.atualizar_app = lc::ler_atualizar_app(args);
  }
  app.bandeja = lc::tem_argumento(args, lc::kBandeja);
  app.fachada = fachada;
  app.lista_completa = lista_completa;

  const int saida = p.executar_aplicacao(std::move(app));
  // An uninstaller copy whose window could not open still takes itself away.
  if (modo == Modo::Desinstalar && exe) p.agendar_remocao_do_desinstalador(*exe);
  return saida;
}

}  // namespace lirno::programa
