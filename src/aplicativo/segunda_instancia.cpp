// The second-instance hand-over.
#include "src/aplicativo/segunda_instancia.hpp"

namespace lirno::aplicativo {

// The program path is dropped for the option parser (an empty list stays empty). `extrair_entrada`
// still receives the full list.
void tratar_segunda_instancia(const linha_de_comando::Argumentos& lista_completa,
                              const PortasDaSegundaInstancia& portas) {
  const linha_de_comando::Argumentos argumentos(
      lista_completa.empty() ? lista_completa.end() : lista_completa.begin() + 1,
      lista_completa.end());
  // A mini request returns here, so it neither emits "entrada" nor raises the catalog window.
  if (auto id = linha_de_comando::ler_atualizar_app(argumentos)) {
    portas.iniciar_mini(*id);
    return;
  }
  if (auto entrada = linha_de_comando::extrair_entrada(lista_completa))
    portas.emitir_entrada(*entrada);
  // The catalog window comes to the front on every launch that was not a mini request, whether or
  // not it carried an entry.
  portas.mostrar_principal();
}

}  // namespace lirno::aplicativo
