// The one assembly point of the program.
#include "src/programa/principal.hpp"

#include "plataforma/executavel.hpp"
#include "plataforma/variaveis.hpp"
#include "src/caixa_de_mensagem/caixa_de_mensagem.hpp"
#include "src/programa/partida.hpp"
#include "src/programa/portas_reais.hpp"

namespace lirno::programa {

int principal(int argc, char** argv, const TextosDeConstrucao& textos,
              std::function<int(Aplicacao)> executar_aplicacao) {
  // Before anything reads LOCALAPPDATA, APPDATA or USERPROFILE.
  plataforma::completar_variaveis_do_processo();
  const std::filesystem::path& executavel = plataforma::caminho_do_executavel();
  const linha_de_comando::Argumentos lista_completa(argv, argv + argc);
  // Held here until executar_partida returns, because the ports keep only the box's address and
  // portas_reais requires the box to outlive them.
  const auto caixa = caixa_de_mensagem::caixa_do_sistema();
  PortasDaPartida portas = portas_reais(textos, executavel, *caixa);
  // Replaces executar_sem_janelas with the given shell; every other port stays wired to the real
  // system.
  portas.executar_aplicacao = std::move(executar_aplicacao);
  return executar_partida(lista_completa, portas);
}

}  // namespace lirno::programa
