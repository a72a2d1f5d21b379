// The second-instance hand-over.
#include "src/aplicativo/segunda_instancia.hpp"

#include <nlohmann/json.hpp>

namespace lirno::aplicativo {

std::string serializar_entrada(const linha_de_comando::Entrada& e) {
  nlohmann::ordered_json j;
  j["acao"] = std::string(linha_de_comando::texto_da_acao(e.acao));
  j["id"] = e.id;
  if (e.erro) j["erro"] = *e.erro;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void tratar_segunda_instancia(const linha_de_comando::Argumentos& lista_completa,
                              const PortasDaSegundaInstancia& portas) {
  const linha_de_comando::Argumentos argumentos(
      lista_completa.empty() ? lista_completa.end() : lista_completa.begin() + 1,
      lista_completa.end());
  if (auto id = linha_de_comando::ler_atualizar_app(argumentos)) {
    portas.iniciar_mini(*id);
    return;
  }
  if (auto entrada = linha_de_comando::extrair_entrada(lista_completa))
    portas.emitir_entrada(*entrada);
  portas.mostrar_principal();
}

}  // namespace lirno::aplicativo
