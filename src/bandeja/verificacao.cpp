// The shell's side of the update check.
#include "src/bandeja/verificacao.hpp"

#include "src/bandeja/menu.hpp"

namespace lirno::bandeja {

void verificar_atualizacoes(servico::Fachada& fachada, const PortasDaVerificacao& portas,
                            bool manual) {
  auto r = fachada.verificar_para_bandeja();
  // When the service call fails, the tooltip, notification and main window stay as they were, but
  // the menu is still rebuilt and the events still go out.
  if (r) {
    portas.definir_dica(dica_da_bandeja(r->launcher_novo));
    // A notification needs both the service's avisar flag and a known newer version.
    if (r->avisar && r->launcher_novo) {
      portas.notificar(std::string(kTituloNotificacao), corpo_da_notificacao(*r->launcher_novo));
    }
    if (manual && r->launcher_novo) portas.mostrar_principal();
  }
  portas.refazer_menu();
  portas.emitir(kEventoCatalogoVerificado);
  if (manual) portas.emitir(kEventoVerificado);
}

void verificar_periodicamente(servico::Fachada& fachada, const PortasDaVerificacao& portas,
                              const Dormir& dormir) {
  if (!dormir(kPrimeiraVerificacao)) return;
  for (;;) {
    verificar_atualizacoes(fachada, portas, false);
    // The pause follows each check, so the interval runs from the end of that check.
    if (!dormir(kIntervaloVerificacao)) return;
  }
}

}  // namespace lirno::bandeja
