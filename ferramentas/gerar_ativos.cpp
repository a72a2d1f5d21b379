// Build step: turns the frontend folder into the C++ source of the embedded asset table.
// Usage: gerar_ativos FOLDER OUTPUT.cpp SCRIPT_KEY...
#include <fstream>
#include <iostream>
#include <sstream>

#include "ferramentas/gerador_ativos.hpp"

int main(int argc, char** argv) {
  using namespace lirno::ferramentas;
  if (argc < 3) {
    std::cerr << "usage: gerar_ativos FOLDER OUTPUT.cpp SCRIPT_KEY...\n";
    return 2;
  }
  auto arquivos = ler_pasta(argv[1]);
  if (!arquivos) {
    std::cerr << "gerar_ativos: " << arquivos.erro() << "\n";
    return 1;
  }
  const std::vector<std::string> scripts(argv + 3, argv + argc);
  auto tabela = montar_tabela(*arquivos, scripts);
  if (!tabela) {
    std::cerr << "gerar_ativos: " << tabela.erro() << "\n";
    return 1;
  }
  const std::string texto = escrever_cpp(*tabela);
  // Leave an unchanged output alone, so that nothing downstream rebuilds.
  {
    std::ifstream antigo(argv[2], std::ios::binary);
    std::ostringstream atual;
    atual << antigo.rdbuf();
    if (antigo && atual.str() == texto) return 0;
  }
  std::ofstream saida(argv[2], std::ios::binary | std::ios::trunc);
  saida << texto;
  saida.close();
  if (!saida) {
    std::cerr << "gerar_ativos: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
